/*
 * Reports the first problem found, subject before times; a subject of blanks counts as empty, and
 * an end equal to the start is refused.
 */
#include "ScheduleChecks.h"

#include "ScheduleEvent.h"

std::optional<FieldProblem> checkScheduleEvent(const ScheduleEvent &event)
{
    if (event.description.trimmed().isEmpty())
        return FieldProblem{QStringLiteral("E_subject"), QStringLiteral("请输入主题！")};
    if (!event.start.isValid() || !event.end.isValid() || event.end <= event.start)
        return FieldProblem{QStringLiteral("DT_end"), QStringLiteral("结束时间必须晚于开始时间！")};
    return std::nullopt;
}
