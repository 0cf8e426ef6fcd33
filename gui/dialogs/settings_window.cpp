// The Settings dialog: the list of named presets (with the unsaved current
// settings as an extra last entry), a name box, Create and Delete, and the
// selected entry's summary; a view over shell/settings_dialog.h.
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/records.h"
#include "gui/dialogs/dialog_common.h"
#include "gui/dialogs/pref_dialogs.h"
#include "platform/string_ids.h"
#include "shell/settings_dialog.h"

namespace {

constexpr int kPlaceSettings = 2;
// Longest name the box accepts; setMaxLength stops typing past 31 characters, so SettingsRename
// and SettingsCreate never receive a longer name from the box.
constexpr int kPresetNameMax = 31;

// The dialog keeps no preset data of its own: state_ holds the presets, the shell functions edit
// it, and the list, name box and summary are refilled from it after each edit.
class SettingsWindow : public PlacedDialog {
 public:
  explicit SettingsWindow(QWidget* parent) : PlacedDialog(parent, "settings", kPlaceSettings) {
    setWindowTitle(TableText(kStrSettingsTitle));
    // The list on the left; on the right the name box, Create and Delete,
    // and the summary; OK and Cancel below both.
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("presetList"));
    list_->setMinimumWidth(180);
    columns->addWidget(list_);
    auto* right = new QVBoxLayout;
    columns->addLayout(right);

    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(TableText(kStrSettingsName), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("presetName"));
    name_->setMaxLength(kPresetNameMax);
    nameLabel->setBuddy(name_);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name_, 1);
    right->addLayout(nameRow);
    auto* buttonRow = new QHBoxLayout;
    create_ = NamedButton(kStrSettingsCreate, "create", this);
    delete_ = NamedButton(kStrSettingsDelete, "delete", this);
    buttonRow->addStretch(1);
    buttonRow->addWidget(create_);
    buttonRow->addWidget(delete_);
    right->addLayout(buttonRow);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setMinimumWidth(300);
    right->addWidget(summary_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    // The state must be opened before Fill, because SettingsInitialSelection and Fill read the
    // entries' count, names and settings from it.
    SettingsDialogOpen(&state_);
    Fill(SettingsInitialSelection(state_));

    // A row of -1 (an empty list or no selection) reaches Show, which then clears the name box and
    // summary and disables Delete.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { Show(row); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // textEdited fires only on typing, not on setText, so Show and Rename can rewrite the box
    // without calling Rename again.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { Rename(text); });
    connect(create_, &QPushButton::clicked, this, [this] { Create(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }

  // Both the OK button and a double-click in the list end here. SettingsOK gets the selected row
  // and the typed name; if it fails, the dialog stays open with the name selected.
  void accept() override {
    if (!SettingsOK(&state_, list_->currentRow(), Name().c_str()).ok()) {
      SelectName();
      return;
    }
    PlacedDialog::accept();
  }
  // Cancel, Escape and the close box all arrive here, and SettingsCancel runs before the dialog
  // closes.
  void reject() override {
    SettingsCancel(&state_);
    PlacedDialog::reject();
  }

 private:
  std::string Name() const { return name_->text().toStdString(); }
  void SelectName() {
    name_->setFocus();
    name_->selectAll();
  }

  // The unsaved current settings have no name; the list says what they are.
  static QString EntryText(const SettingsDialogState& d, int i) {
    return SettingsEntryIsExtra(d, i) ? QStringLiteral("(unsaved settings)")
                                      : QString::fromUtf8(SettingsEntryName(d, i));
  }

  // Rebuilds every row from state_. Signals are blocked so that clear() and setCurrentRow don't
  // call Show at each step; Show is then called once for the final row.
  void Fill(int select) {
    QSignalBlocker block(list_);
    list_->clear();
    for (int i = 0; i < SettingsEntryCount(state_); ++i) {
      auto* item = new QListWidgetItem(EntryText(state_, i), list_);
      if (SettingsEntryIsExtra(state_, i)) {
        QFont italic = item->font();
        italic.setItalic(true);
        item->setFont(italic);
      }
    }
    list_->setCurrentRow(select);
    Show(select);
  }

  void Show(int row) {
    const char* name = row >= 0 ? SettingsEntryName(state_, row) : nullptr;
    name_->setText(name ? QString::fromUtf8(name) : QString());
    const ConversionSettings* s = row >= 0 ? SettingsEntrySettings(state_, row) : nullptr;
    summary_->setText(s ? QString::fromStdString(SettingsSummary(s)) : QString());
    delete_->setEnabled(row >= 0);
  }

  // Each keystroke renames the selected entry at once. Only that row's text is replaced, without a
  // refill, so the selection and the cursor in the box stay where they are.
  void Rename(const QString& text) {
    int row = list_->currentRow();
    if (row < 0) return;
    if (!SettingsRename(&state_, row, text.toStdString().c_str()).ok()) {
      // "Defaults" keeps its name: the box shows it again.
      name_->setText(QString::fromUtf8(SettingsEntryName(state_, row)));
      return;
    }
    if (QListWidgetItem* item = list_->item(row)) item->setText(EntryText(state_, row));
  }

  void Create() {
    int created = -1;
    // On success SettingsCreate gives the new entry's index through created, and the refilled list
    // selects it.
    if (!SettingsCreate(&state_, Name().c_str(), &created).ok()) {
      SelectName();
      return;
    }
    Fill(created);
  }

  void Delete() {
    int row = list_->currentRow();
    if (row < 0 || !SettingsDelete(&state_, row).ok()) return;
    // Keeps the same row selected, or the new last row if the last was deleted. For example,
    // deleting row 2 of 3 leaves 2 entries, so min(2, 1) selects row 1. If no entries are left,
    // the selection is -1.
    Fill(std::min(row, SettingsEntryCount(state_) - 1));
  }

  SettingsDialogState state_;
  QListWidget* list_;
  QLineEdit* name_;
  QPushButton *create_, *delete_;
  QLabel* summary_;
};

}  // namespace

bool RunSettings(QWidget* parent) {
  SettingsWindow window(parent);
  return window.exec() == QDialog::Accepted;
}
