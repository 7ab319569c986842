#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "platform/screen.h"
#include "ui/reset/reset_confirm_popup.h"
#include "ui/shell/scaled_styles.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class Services;

namespace platform {
class DocumentPicker;
}

// The reset and backup screen: clears one chat, all chats, the persistent
// globals, the contact list, the gallery or everything, writes and loads
// backups and exports the logs. Each reset that clears data asks first.
class ResetScene : public platform::Screen {
    Q_OBJECT

public:
    explicit ResetScene(Services& services, QWidget* parent = nullptr);

    // One button per chat file with a non-empty history, placed right after
    // the list's top margin, so they show in reverse alphabetical order.
    void update_chat_buttons();

    QList<QPushButton*> chat_buttons() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    // The actions themselves, run once the popup's question is answered.
    void _on_reset_chat_pressed(const QString& chat_name, bool log = true);
    void _reset_all_chats();
    void _reset_globals();
    void _reset_contacts();
    void _reset_gallery();
    void _reset_all();

    void _on_create_backup_pressed();
    void _on_export_logs_pressed();
    void _on_load_backup_pressed();
    void _on_return_pressed();
    // The Android document picker's answer.
    void _on_document_picked(const QString& temporary_path, const QString& mime_type);

    QPushButton* _add_action(QVBoxLayout* section, const char* object_name);
    // A row whose reset runs once the player has confirmed it.
    // `done` is the toast that says it happened.
    QPushButton* _add_reset(QVBoxLayout* section, const char* object_name, ResetConfirmPopup::Texts (*texts)(),
                            void (ResetScene::*reset)(), QString (*done)(), bool offer_backup = false);
    void _ask(std::function<ResetConfirmPopup::Texts()> texts, std::function<void()> action, bool offer_backup = false);
    QLabel* _section_title(QWidget* parent);
    void _retranslate();

    Services& _services;
    platform::DocumentPicker* _picker = nullptr;
    QVBoxLayout* _chats_list = nullptr;
    QWidget* _top_margin = nullptr;
    QLabel* _title = nullptr;
    QPushButton* _return = nullptr;
    QList<QLabel*> _section_titles;
    QList<QPushButton*> _actions;
    ScaledStyles _sizes;
};
