#pragma once
// TProgress_Form: the small borderless window in the middle of the screen that
// shows what the collection run is doing, one text and a bar. Created hidden at
// start and kept for the program's life; not modal.

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
struct CollectionHooks;

class TProgress_Form : public QWidget {
    Q_OBJECT
public:
    explicit TProgress_Form(QWidget* parent = nullptr);

    QFrame* Panel1;
    QProgressBar* ProgressBar;
    QLabel* Label_Fejresz;

    // Empties the bar, then sets its maximum; the minimum stays 0. Paints nothing.
    void DuckInit(int max);
    // Moves the bar and paints it at once, without waiting for the event loop.
    void DuckRepaint(int position);

    void setVisible(bool visible) override;
    // Paints the window at once, once the window system shows it (waits for
    // that at most kExposeWaitMs).
    void paintNow();
    static constexpr int kExposeWaitMs = 500;
};

// Points the collection run's progress hooks (text, bar, showing, hiding) at
// this window, and gives it the message pump that keeps the window live: it
// lets waiting messages through, at most once every kPumpIntervalMs. A new
// text or a new bar size is painted at once, whatever the pump does.
inline constexpr qint64 kPumpIntervalMs = 10;
void setProgressHooks(CollectionHooks& hooks, TProgress_Form& form);
