#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/reset/backup_request.h"
#include "ui/reset/backup_picker_model.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The phone's own file picker for backups and log archives, drawn over the
// screen like the popups: the archives of a folder newest first with their
// date and size, a name to write under (writing) or the newest backup
// preselected (loading), a way to another folder, Cancel and the action.
// Escape or a tap beside the card cancels; Tab goes round the picker's
// controls only, and Return or Space presses the one with focus (Return in
// the name field or on a listed backup is the action). Writing over a file
// that is already there asks first. Deletes itself when it closes.
class BackupPicker : public QWidget {
    Q_OBJECT
public:
    static BackupPicker* open(QWidget* host, const ui::backup_dialogs::Request& request);

    // Answers "Other folder" in place of the system's folder dialog (tests):
    // the chosen folder, or empty for cancel. Empty: the real dialog.
    using FolderAnswerer = std::function<QString(const QString& current)>;
    static void set_folder_answerer(FolderAnswerer answerer);

    const ui::backup_picker::Model& model() const { return _model; }
    QListWidget* list() const { return _list; }
    QLineEdit* name_field() const { return _name; }
    QPushButton* accept_button() const { return _accept; }
    QPushButton* cancel_button() const { return _cancel; }
    QPushButton* folder_button() const { return _folder_button; }
    // The controls in their Tab order.
    QList<QWidget*> controls() const;

    void show_folder(const QString& folder);
    void accept();
    void cancel();

signals:
    void chosen(const QString& path);
    void cancelled();

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BackupPicker(QWidget* host, const ui::backup_dialogs::Request& request);
    void _choose_folder();
    void _fill_list();
    void _update_state();
    void _elide_folder();
    void _retranslate();
    void _apply_metrics();
    void _close();

    QPointer<QWidget> _host;
    ui::backup_picker::Model _model;
    QWidget* _card = nullptr;
    QLabel* _title = nullptr;
    QLabel* _folder = nullptr;
    QPushButton* _folder_button = nullptr;
    QListWidget* _list = nullptr;
    QLabel* _empty = nullptr;
    QLabel* _name_label = nullptr;
    QLineEdit* _name = nullptr;
    QPushButton* _cancel = nullptr;
    QPushButton* _accept = nullptr;
    bool _closing = false;
};
