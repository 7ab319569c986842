#pragma once

#include <functional>

#include "ui/confirm_popup.h"

// A notice with one button ("ButtonYes"); the texts come from a function so
// they follow a language change. Deletes itself when closed.
class message_popup : public confirm_popup {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString body;
    };
    static message_popup* show(QWidget* host, std::function<Texts()> texts);

protected:
    void retranslate() override;
    void hideEvent(QHideEvent* event) override;

private:
    message_popup(QWidget* host, std::function<Texts()> texts);
    std::function<Texts()> _texts;
};
