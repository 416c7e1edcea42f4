#pragma once

#include "common/Clock.h"
#include "core/Database.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/FileDialog.h"
#include "core/ui/Prompt.h"

#include "TestSupport.h"
#include "WindowDriver.h"

// What every window test starts from: made in init(), dropped in cleanup().
// While it lives, TAVOLI_HOME is a temporary program folder, messages and file dialogs are
// recorded instead of shown, and the data module holds nothing of an earlier test. Dropping it
// deletes the windows the test left open, closes every database and sets the clock going again.
//
//     void init() { m_folder = std::make_unique<WindowFixture>(); }
//     void cleanup() { m_folder.reset(); }
class WindowFixture : public TempProgramFolder
{
public:
    WindowFixture()
    {
        Prompt::setRecording(true);
        Prompt::clearHistory();
        FileDialog::setRecording(true);
        FileDialog::clear();
        DM_ADOConn().reset();
    }
    ~WindowFixture()
    {
        deleteTopLevelWindows();
        Database::closeAll();
        FileDialog::clear();
        Clock::reset();
    }
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;
};
