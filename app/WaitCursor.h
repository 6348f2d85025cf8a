#pragma once
// The cursor while the program waits: the server check's hour-glass (shown
// and cleared as its connection says: clearing sets the default cursor,
// whatever was showing before), and the busy cursor during any wait on the
// server that lasts longer than kDelayMs (shorter ones would only flicker).

#include <QObject>
#include <QTimer>

class TZConnection;

class WaitCursor : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 100;
    explicit WaitCursor(QObject* parent = nullptr);
    // Follows the connection's hour-glass.
    void follow(TZConnection& connection);

private:
    void hourGlass(bool busy);
    void waitStarted();
    void waitFinished();

    QTimer delay_;
    bool waitCursorShown_ = false;
};
