#pragma once

#include <functional>

#include "ui/confirm_popup.h"

// Asks before a reset that clears saved data. "ButtonYes" (red) resets, "ButtonNo"
// or a tap beside the card changes nothing; with a backup offer, "ButtonBackup"
// writes a backup first. Deletes itself when closed.
class ResetConfirmPopup : public ConfirmPopup {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString body;
        QString yes;
    };
    static ResetConfirmPopup* ask(QWidget* host, std::function<Texts()> texts, bool offer_backup);

signals:
    void confirmed();
    void backup_first();

protected:
    void retranslate() override;
    void hideEvent(QHideEvent* event) override;

private:
    ResetConfirmPopup(QWidget* host, std::function<Texts()> texts, bool offer_backup);
    std::function<Texts()> _texts;
    QPushButton* _backup = nullptr;
};
