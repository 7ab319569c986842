#pragma once

#include <QObject>
#include <QString>

// Tells the player, once per run and on whatever screen is current, that the
// game can no longer save: a full disk or a read-only save folder otherwise
// only shows in the log, and the player would go on playing into nothing.
class SaveFailureNotice : public QObject {
    Q_OBJECT

public:
    explicit SaveFailureNotice(QObject* parent = nullptr);

    bool shown() const { return _shown; }
    static QString text();

private:
    void _on_write_failed();

    bool _shown = false;
    bool _waiting = false;
};
