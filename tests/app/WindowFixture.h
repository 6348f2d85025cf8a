#pragma once
// The main window on the test program's database, with every message box
// answered by the test and recorded: the window's own boxes through the
// presenter it owns, the start-up's through startupBoxes.

#include "app/Dialogs.h"
#include "app/MainForm.h"
#include "app/ProgressForm.h"
#include "support/TestDatabase.h"

#include "platform/SpecialFolders.h"
#include "db/ZDataset.h"
#include "widgets/DBGrid.h"
#include "widgets/SpinEdit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        startupBoxes.setResponder(responder());
    }
    void TearDown() override
    {
        form.reset();
        progress.reset();
    }

    // Records the box and answers it as answerYes and answerOk say.
    DialogPresenter::Responder responder()
    {
        return [this](const DialogRequest& r) {
            boxes.push_back(r);
            if (r.buttons & QMessageBox::Yes)
                return answerYes ? QMessageBox::Yes : QMessageBox::No;
            return (r.buttons & QMessageBox::Ok) && answerOk ? QMessageBox::Ok : QMessageBox::Cancel;
        };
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
        form->dialogPresenter().setResponder(responder());
        progress = std::make_unique<TProgress_Form>();
        form->Progress_Form = progress.get();
        if (beforeShow)
            beforeShow(*form);
        form->show();
        QApplication::processEvents();
    }

    std::vector<DialogRequest> boxes;
    DialogPresenter startupBoxes;
    bool answerYes = true;
    bool answerOk = true;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TProgress_Form> progress;
};

inline QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The window on the report fixture, with the ERP's settings file pointing at
// the test database, ready to collect.
class CollectingWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        // The ERP's settings file, where the program looks first: under the
        // local application-data folder, which the test points at a folder of
        // its own.
        oldDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
        writeTavolixIni(TestDatabase::shared().settings());
        TestDatabase::shared().exec(readAll(QStringLiteral(QUELMAR_SOURCE_DIR "/tests/collect/report_fixture.sql")));
        TestDatabase::shared().exec(QStringLiteral("ANALYZE"));
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        if (oldDataHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldDataHome_);
    }

    // The ERP's settings file, pointing at s.
    static void writeTavolixIni(const ConnectionSettings& s)
    {
        const QString folder = *platform::localAppDataFolder() + QStringLiteral("/Brenmoor/Tavolix2007/")
            + platform::folderNameFromProgramDir(platform::programDirWithSeparator());
        QDir().mkpath(folder);
        QFile ini(folder + QStringLiteral("/Tavolix.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[DataBase]\r\nHost=%1\r\nDatabase=%2\r\nProtocol=postgresql-8\r\nUser=%3\r\n"
                                 "Password=%4\r\nPort=%5\r\n")
                      .arg(s.hostName, s.database, s.user, s.password)
                      .arg(s.port)
                      .toUtf8());
    }

    // Types text into the qty cell of the inventory grid's first row, as the
    // clerk would, and leaves it unposted in the open editor. Returns the
    // row's sku.
    QString typeCorrection(const QString& text)
    {
        form->PageControl1->setCurrentWidget(form->TabSheet3);
        TDBGrid* grid = form->RxDBGrid3;
        int qtyColumn = 0;
        while (grid->columnFieldName(qtyColumn) != QLatin1String("qty"))
            ++qtyColumn;
        grid->setFocus();
        form->ZQuery4->First();
        grid->setCurrentIndex(grid->model()->index(0, qtyColumn));
        const QString sku = form->ZQuery4->FieldByName(QStringLiteral("sku")).AsString();
        QTest::keyClicks(grid, text);
        EXPECT_TRUE(grid->isEditorOpen());
        return sku;
    }

    void collect(int year, int month)
    {
        form->SpinEdit_ev->setValue(year);
        form->SpinEdit_ho->setValue(month);
        form->SpeedButton1->click();
    }

    double storedQty(const QString& sku)
    {
        auto c = TestDatabase::shared().connect();
        c->Connect();
        return c->execute(QStringLiteral("SELECT qty FROM _quelmar_inventory WHERE sku = $1"), {sku})
            .text(0, 0)
            .toDouble();
    }

    QTemporaryDir dataHome_;
    QByteArray oldDataHome_;
};
