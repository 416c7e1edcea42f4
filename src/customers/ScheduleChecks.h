#pragma once

#include "core/FieldProblem.h"

#include <optional>

struct ScheduleEvent;

// What keeps an event from being stored: an empty subject, an end not after the start. field
// names the event dialog's control.
std::optional<FieldProblem> checkScheduleEvent(const ScheduleEvent &event);
