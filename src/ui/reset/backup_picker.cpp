/*
 * Shows the file picker as a card over its host and turns input into calls on the model, which
 * holds the folder, the entries, the name and the selected row. Changes flow back from there:
 * _fill_list() rebuilds the rows, and _update_state() sets what is visible and whether the action
 * can be pressed. Signal blockers keep these refreshes from coming back as player input. open()
 * creates, shows, sizes and focuses a picker, in that order. accept() and cancel() end it, hiding
 * it at once and leaving its deletion to the event loop.
 */
#include "ui/reset/backup_picker.h"

#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/log.h"
#include "platform/translation_server.h"
#include "ui/overlay.h"
#include "ui/reset/reset_confirm_popup.h"
#include "ui/theme.h"

using platform::tr_ctx;
using ui::backup_dialogs::Kind;

namespace {

// One answerer serves every picker; while it is empty the system's dialog is used.
BackupPicker::FolderAnswerer& folder_answerer() {
    static BackupPicker::FolderAnswerer instance;
    return instance;
}

// The label is left to _retranslate(). `role` is a dynamic property for style sheets to match, set
// here before the button is first shown because a later change wouldn't restyle it by itself.
QPushButton* make_button(QWidget* parent, const char* name, const char* role) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setProperty("role", QLatin1String(role));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // Return presses the button with focus, as Space does.
    button->setAutoDefault(true);
    return button;
}

// The one step that leaves the phone: the system's folder dialog, in the
// phone's colours.
QFileDialog* folder_dialog(QWidget* parent, const QString& current) {
    auto* dialog = new QFileDialog(parent, tr_ctx("Choose a folder", "reset"), current);
    dialog->setObjectName(QStringLiteral("BackupFileDialog"));
    // The dialog is opened without blocking, so no caller is left to delete it; it does so itself
    // on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // The palette colours the parts that have no rule in the style sheet below, such as the
    // dialog's buttons and labels.
    QPalette palette = dialog->palette();
    for (const auto role : {QPalette::Window, QPalette::AlternateBase})
        palette.setColor(role, ui::theme::color(QStringLiteral("surface"), QColor(0x1a, 0x1d, 0x24)));
    for (const auto role : {QPalette::Base, QPalette::Button})
        palette.setColor(role, ui::theme::color(QStringLiteral("surface_raised"), QColor(0x24, 0x28, 0x33)));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, ui::theme::color(QStringLiteral("text"), Qt::white));
    palette.setColor(QPalette::Highlight, ui::theme::color(QStringLiteral("accent"), QColor(0x3b, 0x82, 0xf6)));
    dialog->setPalette(palette);
    // The @names are not Qt style sheet syntax, so the text must pass through expand_colors()
    // before Qt sees it.
    dialog->setStyleSheet(ui::theme::expand_colors(QStringLiteral(
        "QFileDialog { background-color: @surface; }"
        "QAbstractItemView, QLineEdit, QComboBox { background-color: @surface_raised; color: @text;"
        " border: 1px solid @control_border; selection-background-color: @accent; selection-color: @on_accent; }"
        "QHeaderView::section { background-color: @surface; color: @text_muted; border: none; padding: 4px; }")));
    return dialog;
}

}  // namespace

// Read at each press of the folder button, so it also applies to pickers that are already open.
void BackupPicker::set_folder_answerer(FolderAnswerer answerer) {
    folder_answerer() = std::move(answerer);
}

BackupPicker* BackupPicker::open(QWidget* host, const ui::backup_dialogs::Request& request) {
    auto* picker = new BackupPicker(host, request);
    ui::overlay::show_over(picker, host, true);
    // Comes after show_over(), because the card is measured from the picker's own width and
    // height.
    picker->_apply_metrics();
    // Loading starts on the preselected backup, writing on the name.
    if (picker->_model.writes()) {
        picker->_name->setFocus(Qt::OtherFocusReason);
        const QString ending = ui::backup_picker::ending_for(request.kind);
        const QString text = picker->_name->text();
        // Selects the name without its ending, so typing replaces the one and keeps the other:
        // "save.zip" has 8 characters, the ending 4, and the first 4 are selected. A name without
        // the ending is selected whole.
        picker->_name->setSelection(0, text.endsWith(ending) ? text.size() - ending.size() : text.size());
    } else if (picker->_list->count() > 0) {
        picker->_list->setFocus(Qt::OtherFocusReason);
    } else {
        // With nothing to load, the list is hidden and the action disabled, so going to another
        // folder is the useful next step.
        picker->_folder_button->setFocus(Qt::OtherFocusReason);
    }
    return picker;
}

BackupPicker::BackupPicker(QWidget* host, const ui::backup_dialogs::Request& request)
    : QWidget(host), _host(host), _model(request.kind, request.directory, request.proposed_name) {
    setObjectName(QStringLiteral("BackupPicker"));
    setAttribute(Qt::WA_StyledBackground);

    _card = new QWidget(this);
    _card->setObjectName(QStringLiteral("PopupCard"));
    _card->setAttribute(Qt::WA_StyledBackground);
    _title = new QLabel(_card);
    _title->setObjectName(QStringLiteral("PopupTitle"));
    _title->setWordWrap(true);

    _folder = new QLabel(_card);
    _folder->setObjectName(QStringLiteral("PickerFolder"));
    // A label normally asks for the full width of its text. This lets it shrink, so a long path is
    // cut by _elide_folder() and doesn't push the button out of the card.
    _folder->setMinimumWidth(1);
    _folder_button = make_button(_card, "PickerFolderButton", "secondary");
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(_folder, 1);
    folder_row->addWidget(_folder_button, 0);

    _list = new QListWidget(_card);
    _list->setObjectName(QStringLiteral("PickerList"));
    _list->setFocusPolicy(Qt::StrongFocus);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setWordWrap(true);
    _list->setTextElideMode(Qt::ElideMiddle);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Takes the list's place in the card: both have the same stretch, and _update_state() shows
    // one of them at a time.
    _empty = new QLabel(_card);
    _empty->setObjectName(QStringLiteral("PickerEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);

    _name_label = new QLabel(_card);
    _name_label->setObjectName(QStringLiteral("PickerNameLabel"));
    _name = new QLineEdit(_card);
    _name->setObjectName(QStringLiteral("PickerName"));
    _name->setText(_model.name());
    _name_label->setBuddy(_name);
    // The name field exists when loading too, only hidden, so name_field() returns a widget for
    // every kind.
    _name_label->setVisible(_model.writes());
    _name->setVisible(_model.writes());

    _cancel = make_button(_card, "PickerCancel", "secondary");
    _accept = make_button(_card, "PickerAccept", "primary");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_cancel, 1);
    buttons->addWidget(_accept, 1);

    auto* column = new QVBoxLayout(_card);
    column->addWidget(_title);
    column->addLayout(folder_row);
    column->addWidget(_list, 1);
    column->addWidget(_empty, 1);
    column->addWidget(_name_label);
    column->addWidget(_name);
    column->addLayout(buttons);

    connect(_cancel, &QPushButton::clicked, this, &BackupPicker::cancel);
    connect(_accept, &QPushButton::clicked, this, &BackupPicker::accept);
    connect(_folder_button, &QPushButton::clicked, this, &BackupPicker::_choose_folder);
    // textEdited comes from typing only, not from setText(), so the name filled in by the row
    // handler below doesn't return here.
    connect(_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        _model.set_name(text);
        // Without the blocker, typing a name that is in the list would run the row handler, which
        // rewrites the field and moves the cursor.
        const QSignalBlocker quiet(_list);
        _list->setCurrentRow(_model.selected());
        _update_state();
    });
    connect(_name, &QLineEdit::returnPressed, this, &BackupPicker::accept);
    // When writing, a picked row lends its name to the field. Row -1 means no row and leaves the
    // typed text alone.
    connect(_list, &QListWidget::currentRowChanged, this, [this](int row) {
        _model.select(row);
        if (_model.writes() && row >= 0)
            _name->setText(_model.name());
        _update_state();
    });
    // Activating a row loads it, but when writing it only fills in the name; the action stays a
    // separate step.
    connect(_list, &QListWidget::itemActivated, this, [this] {
        if (!_model.writes())
            accept();
    });
    // No layout ties the picker to its host, so it watches the host's resizes to keep covering it.
    if (host)
        host->installEventFilter(this);
    // The folder's path is cut to the width its label gets from the layout.
    _folder->installEventFilter(this);

    _retranslate();
    _fill_list();
    hide();
}

// The order is that of use, not of the layout: the list comes first although the folder button is
// above it. Disabled and hidden controls are included; focusNextPrevChild() leaves them out.
QList<QWidget*> BackupPicker::controls() const {
    QList<QWidget*> order{_list};
    if (_model.writes())
        order << _name;
    order << _folder_button << _cancel << _accept;
    return order;
}

bool BackupPicker::focusNextPrevChild(bool next) {
    // Tab stays in the picker: the screen under it is out of reach while it is up.
    QList<QWidget*> order;
    for (QWidget* control : controls())
        if (control->isEnabled() && control->isVisibleTo(this))
            order << control;
    if (order.isEmpty())
        return false;
    const qsizetype at = order.indexOf(focusWidget());
    const qsizetype size = order.size();
    // Adding size - 1 steps back without going negative: with 5 controls, back from 0 gives (0 +
    // 4) % 5 = 4, and forward from 4 gives 5 % 5 = 0. If none of them has focus, Tab starts at the
    // first and Backtab at the last.
    const qsizetype to = at < 0 ? (next ? 0 : size - 1) : (at + (next ? 1 : size - 1)) % size;
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Keys the focused control doesn't use come up to here. Returning without the base class keeps
// Escape from reaching the screen below.
void BackupPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A plain QWidget ignores presses, which would hand them on to the host under the picker.
void BackupPicker::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void BackupPicker::mouseReleaseEvent(QMouseEvent* event) {
    // A tap on the dimmed backdrop is a change of mind, as for the popups.
    if (event->button() == Qt::LeftButton && !_card->geometry().contains(event->position().toPoint()))
        cancel();
    event->accept();
}

// A host resize sets the picker's geometry, whose resizeEvent() then lays out the card. The base
// call returns false, so the watched widgets still get their events.
bool BackupPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == _folder && event->type() == QEvent::Resize)
        _elide_folder();
    return QWidget::eventFilter(watched, event);
}

void BackupPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _apply_metrics();
}

void BackupPicker::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        _retranslate();
        // The rows hold dates and sizes in the language's format, so they are rebuilt too; the
        // selection comes back from the model.
        _fill_list();
    }
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
    QWidget::changeEvent(event);
}

void BackupPicker::_apply_metrics() {
    using ui::theme::px;
    // The cast holds because the constructor gives the card a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(_card->layout());
    column->setContentsMargins(px(20), px(18), px(20), px(16));
    column->setSpacing(px(10));
    for (QPushButton* button : {_cancel, _accept, _folder_button})
        button->setMinimumHeight(px(44));
    // The limit of 1 matters while the picker is still tiny and the margins exceed its size. If
    // px() left numbers unchanged, a width of 360 would give a card of 328, centred at x = 16, and
    // a width of 1000 would stop at 500.
    const int card_width = std::clamp(width() - 2 * px(16), 1, px(500));
    const int card_height = std::clamp(height() - 2 * px(56), 1, px(720));
    _card->setFixedSize(card_width, card_height);
    _card->move((width() - card_width) / 2, (height() - card_height) / 2);
    _update_state();
}

// Sets every text that depends on the language, for the constructor and for a language change. The
// folder path and the file name are data and stay as they are.
void BackupPicker::_retranslate() {
    const Kind kind = _model.kind();
    _title->setText(kind == Kind::CreateBackup ? tr_ctx("Write a backup", "reset")
                    : kind == Kind::LoadBackup ? tr_ctx("Load a backup", "reset")
                                               : tr_ctx("Export the logs", "reset"));
    _folder_button->setText(tr_ctx("Other folder…", "reset"));
    _list->setAccessibleName(kind == Kind::ExportLogs ? tr_ctx("Log archives in this folder", "reset")
                                                      : tr_ctx("Backups in this folder", "reset"));
    _empty->setText(kind == Kind::ExportLogs ? tr_ctx("No log archives in this folder yet.", "reset")
                                             : tr_ctx("No backups in this folder yet.", "reset"));
    _name_label->setText(tr_ctx("File name", "reset"));
    _name->setAccessibleName(_name_label->text());
    _cancel->setText(tr_ctx("Cancel", "reset"));
    _accept->setText(kind == Kind::CreateBackup ? tr_ctx("Write", "reset")
                     : kind == Kind::LoadBackup ? tr_ctx("Load", "reset")
                                                : tr_ctx("Export", "reset"));
}

void BackupPicker::_fill_list() {
    // clear() would otherwise report row -1, and when loading the model would answer by dropping
    // its name and selection.
    const QSignalBlocker quiet(_list);
    _list->clear();
    const QLocale locale(platform::TranslationServer::instance().locale());
    // Rows are added in the order of the entries, so a row number is also the index that the
    // model's select() expects.
    for (const ui::backup_picker::Entry& entry : _model.entries()) {
        auto* item = new QListWidgetItem(
            entry.name + QLatin1Char('\n') + locale.toString(entry.date, QLocale::ShortFormat) + QStringLiteral(" · ") +
                locale.formattedDataSize(entry.size, 1, QLocale::DataSizeTraditionalFormat),
            _list);
        item->setToolTip(entry.path);
    }
    _list->setCurrentRow(_model.selected());
    // With no selection there is no current item to scroll to.
    if (_model.selected() >= 0)
        _list->scrollToItem(_list->currentItem());
    _update_state();
}

void BackupPicker::_update_state() {
    const bool any = _list->count() > 0;
    _list->setVisible(any);
    _empty->setVisible(!any);
    // A path exists when a row is selected (loading) or the name is usable (writing).
    _accept->setEnabled(!_model.chosen_path().isEmpty());
    _elide_folder();
}

void BackupPicker::_elide_folder() {
    // Native separators are for display only; the model keeps the path in Qt's form. The full path
    // stays in the tooltip and the accessible name when the label shows a cut one.
    const QString folder = QDir::toNativeSeparators(_model.folder());
    _folder->setToolTip(folder);
    _folder->setAccessibleName(folder);
    _folder->setText(_folder->fontMetrics().elidedText(folder, Qt::ElideMiddle, std::max(1, _folder->width())));
}

void BackupPicker::show_folder(const QString& folder) {
    platform::log::info(QStringLiteral("backup picker shows the folder: ") + folder);
    _model.set_folder(folder);
    // When writing, the name in the field is carried over to the new folder, and a file of that
    // name there becomes the selected row. When loading, set_folder() has already picked the
    // newest backup.
    if (_model.writes())
        _model.set_name(_name->text());
    _fill_list();
}

void BackupPicker::_choose_folder() {
    QPointer<BackupPicker> self(this);
    if (folder_answerer()) {
        const QString folder = folder_answerer()(_model.folder());
        if (!folder.isEmpty())
            show_folder(folder);
        return;
    }
    // Belongs to the window, not the picker, so it can outlive the picker; `self` and the
    // connection's context cover that case. Cancelling it emits no fileSelected and the folder
    // stays.
    QFileDialog* dialog = folder_dialog(window(), _model.folder());
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& folder) {
        if (self && !folder.isEmpty())
            self->show_folder(folder);
    });
    dialog->open();
}

void BackupPicker::accept() {
    // Return in the name field calls this even while the button is disabled, so the path is
    // checked again.
    const QString path = _model.chosen_path();
    if (path.isEmpty() || _closing)
        return;
    // Closing comes before the signal, so a receiver finds the picker hidden and a second accept()
    // or cancel() does nothing.
    if (!_model.replaces_existing()) {
        _close();
        emit chosen(path);
        return;
    }
    const QString name = QFileInfo(path).fileName();
    ResetConfirmPopup* popup = ResetConfirmPopup::ask(
        _host,
        [name] {
            // The name is put in after translation, so each language can place it where its
            // sentence needs it.
            return ResetConfirmPopup::Texts{tr_ctx("Replace this file?", "reset"),
                                            tr_ctx("{file_name} is already there. Writing replaces it.", "reset")
                                                .replace(QStringLiteral("{file_name}"), name),
                                            tr_ctx("Replace", "reset")};
        },
        false);
    // Uses the path the question was asked about, not a fresh one from the model. On a no, nothing
    // happens here and the picker stays open for another name.
    connect(popup, &ResetConfirmPopup::confirmed, this, [this, path] {
        _close();
        emit chosen(path);
    });
}

void BackupPicker::cancel() {
    // A picker that has already closed must not report a cancel after its choice.
    if (_closing)
        return;
    _close();
    emit cancelled();
}

// Runs inside the picker's own signal handlers, and its callers still emit afterwards, so the
// object must live on until the event loop deletes it.
void BackupPicker::_close() {
    _closing = true;
    hide();
    deleteLater();
}
