#include "app/ProgressForm.h"

#include "app/EmptyRangeProgressBar.h"
#include "collect/CollectionRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <memory>

TProgress_Form::TProgress_Form(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Progress_Form"));
    setFixedSize(333, 118);
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPixelSize(11);
    setFont(formFont);
    QPalette formPalette = palette();
    formPalette.setColor(QPalette::Window, formPalette.color(QPalette::Button));
    setPalette(formPalette);
    setAutoFillBackground(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 333, 118);
    Panel1->setFrameShape(QFrame::NoFrame);
    // A palette colour with its own fill, so that styles do not paint over it.
    QPalette panelPalette = Panel1->palette();
    panelPalette.setColor(QPalette::Window, QColor(245, 245, 245));
    Panel1->setPalette(panelPalette);
    Panel1->setAutoFillBackground(true);

    ProgressBar = new EmptyRangeProgressBar(Panel1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(16, 26, 297, 16);
    ProgressBar->setOrientation(Qt::Horizontal);
    ProgressBar->setMinimum(0);
    ProgressBar->setTextVisible(false);

    Label_Fejresz = new QLabel(Panel1);
    Label_Fejresz->setObjectName(QStringLiteral("Label_Fejresz"));
    Label_Fejresz->setGeometry(8, 48, 312, 61);
    Label_Fejresz->setAlignment(Qt::AlignCenter);
    Label_Fejresz->setWordWrap(false); // breaks only where the text has them
    Label_Fejresz->setTextFormat(Qt::PlainText);
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPixelSize(12);
    labelFont.setBold(true);
    Label_Fejresz->setFont(labelFont);
    QPalette labelPalette = Label_Fejresz->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::black);
    Label_Fejresz->setPalette(labelPalette);
    Label_Fejresz->setText(
        QStringLiteral("Kis türlemet...\nOptimális oszlopszélesség felderítése folyamatban."));
}

void TProgress_Form::DuckInit(int max)
{
    ProgressBar->setValue(0);
    ProgressBar->setMaximum(max);
}

void TProgress_Form::DuckRepaint(int position)
{
    // QProgressBar repaints at once, without waiting for the event loop,
    // whenever the new position changes what it shows. A step too small to
    // move the bar by a pixel is not painted: under X every immediate paint is
    // a round trip, and a run makes one step per row.
    ProgressBar->setValue(position);
}

void TProgress_Form::paintNow()
{
    // The window system maps a new window in its own time: wait (briefly,
    // handling no input) until it can be painted, then paint, so the text is
    // on screen before the run sends its first statement.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 10);
    repaint();
}

void TProgress_Form::setVisible(bool visible)
{
    // Centred on the screen each time it appears, before the first frame.
    if (visible && !isVisible()) {
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect r = geometry();
            r.moveCenter(s->geometry().center());
            move(r.topLeft());
        }
    }
    QWidget::setVisible(visible);
}

void setProgressHooks(CollectionHooks& hooks, TProgress_Form& form)
{
    // A new step's text and bar are painted at once: the pump that follows
    // may fall inside its interval, and a stock list without rows has no
    // later pump before the window goes away.
    hooks.setProgressText = [&form](const QString& text) {
        form.Label_Fejresz->setText(text);
        form.Label_Fejresz->repaint();
    };
    hooks.duckInit = [&form](int max) {
        form.DuckInit(max);
        form.ProgressBar->repaint();
    };
    hooks.duckRepaint = [&form](int position) { form.DuckRepaint(position); };
    hooks.showProgress = [&form] {
        form.show();
        form.paintNow();
    };
    hooks.hideProgress = [&form] { form.hide(); };
    // The run pumps after every row; a round of the message loop is a system
    // call, so rounds closer than kPumpIntervalMs are skipped: a hundred a
    // second keep the window as live, at a fraction of the cost per row.
    hooks.pumpMessages = [last = std::make_shared<QElapsedTimer>()] {
        if (last->isValid() && last->elapsed() < kPumpIntervalMs)
            return;
        QCoreApplication::processEvents();
        last->start();
    };
}
