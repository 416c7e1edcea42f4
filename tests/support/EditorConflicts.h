#pragma once

#include "customers/CustomerEditorSave.h"

#include <functional>
#include <utility>

// Answers the customer save's conflict question as told, keeps what it was asked, and can let
// another writer act while the user would be reading the question.
class AnsweringConflicts : public CustomerEditorSave::ConflictQuestion
{
public:
    explicit AnsweringConflicts(Answer answer, std::function<void()> whileAsked = {})
        : m_answer(answer), m_whileAsked(std::move(whileAsked))
    {
    }
    Answer askConflict(const QList<CustomerEditorSave::Conflict> &conflicts) override
    {
        asked << conflicts;
        if (m_whileAsked)
            std::exchange(m_whileAsked, {})();
        return m_answer;
    }
    QList<QList<CustomerEditorSave::Conflict>> asked;

private:
    Answer m_answer;
    std::function<void()> m_whileAsked;
};
