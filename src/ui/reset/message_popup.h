#pragma once

#include <functional>

#include "ui/confirm_popup.h"

// A notice with one button ("ButtonYes"); the texts come from a function so
// they follow a language change. Deletes itself when closed.
class MessagePopup : public ConfirmPopup {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString body;
    };
    static MessagePopup* show(QWidget* host, std::function<Texts()> texts);

protected:
    void retranslate() override;
    void hideEvent(QHideEvent* event) override;

private:
    MessagePopup(QWidget* host, std::function<Texts()> texts);
    std::function<Texts()> _texts;
};
