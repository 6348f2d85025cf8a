#pragma once
// The main window on the test program's database, with every message box
// answered by the test and recorded.

#include "app/Dialogs.h"
#include "app/MainForm.h"
#include "app/ProgressForm.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <gtest/gtest.h>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        dialogs::setResponder([this](const DialogRequest& r) {
            boxes.push_back(r);
            if (r.buttons & QMessageBox::Yes)
                return answerYes ? QMessageBox::Yes : QMessageBox::No;
            return (r.buttons & QMessageBox::Ok) && answerOk ? QMessageBox::Ok : QMessageBox::Cancel;
        });
    }
    void TearDown() override
    {
        form.reset();
        progress.reset();
        dialogs::setResponder({});
    }

    DeploymentSettings deployment() const
    {
        DeploymentSettings d;
        d.connection = TestDatabase::shared().settings();
        d.defaultPassword = d.connection.password;
        return d;
    }

    // Creates and shows the window (the show step runs).
    void open(std::function<void(TForm1&)> beforeShow = {})
    {
        form = std::make_unique<TForm1>(deployment());
        progress = std::make_unique<TProgress_Form>();
        form->Progress_Form = progress.get();
        if (beforeShow)
            beforeShow(*form);
        form->show();
        QApplication::processEvents();
    }

    std::vector<DialogRequest> boxes;
    bool answerYes = true;
    bool answerOk = true;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TProgress_Form> progress;
};
