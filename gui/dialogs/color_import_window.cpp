// The Selective Color Import dialog over its model (shell/custom_color_dialog):
// two lists with the counts above them, the file's name, the four move
// buttons, "Tag imported colors", Import and Cancel.
#include "gui/dialogs/color_import_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "gui/dialogs/dialog_common.h"
#include "platform/platform.h"
#include "platform/string_ids.h"

namespace {

constexpr int kPlaceColorImport = 10;

class ColorImportWindow : public PlacedDialog {
 public:
  // s_ points to a ColorImportState owned by RunColorImport's stack frame, which outlives this
  // window. Every move edits that state, and Fill redraws from it.
  ColorImportWindow(QWidget* parent, ColorImportState* state, const char* path)
      : PlacedDialog(parent, "colorImport", kPlaceColorImport), s_(state) {
    setWindowTitle(TableText(kStrSelectiveImportTitle));
    auto* layout = new QVBoxLayout(this);
    // Only the file's name is shown, not its folder.
    auto* file = new QLabel(TableText(kStrSourceFile) + QLatin1Char(' ') + QFileInfo(QString::fromUtf8(path)).fileName(),
                            this);
    file->setObjectName(QStringLiteral("sourceFile"));
    layout->addWidget(file);

    auto* grid = new QGridLayout;
    sourceCount_ = new QLabel(this);
    sourceCount_->setObjectName(QStringLiteral("sourceCount"));
    chosenCount_ = new QLabel(this);
    chosenCount_->setObjectName(QStringLiteral("chosenCount"));
    source_ = List("source");
    chosen_ = List("chosen");
    grid->addWidget(sourceCount_, 0, 0);
    grid->addWidget(chosenCount_, 0, 2);
    grid->addWidget(source_, 1, 0);
    grid->addWidget(chosen_, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    struct Move {
      int text;
      const char* name;
      bool toChosen, all;
    };
    // Each entry pairs a direction with whether the whole list moves or only its selection. Add
    // and Remove move the selection; Add All and Clear move everything.
    for (const Move& m : {Move{kStrImportAdd, "add", true, false}, Move{kStrImportAddAll, "addAll", true, true},
                          Move{kStrImportRemove, "remove", false, false}, Move{kStrImportClear, "clear", false, true}}) {
      auto* b = new QPushButton(TableText(m.text), this);
      b->setObjectName(QLatin1String(m.name));
      b->setAutoDefault(false);
      // m is copied into the lambda because the initializer list holding the entries ends with the
      // loop.
      connect(b, &QPushButton::clicked, this, [this, m] { MoveColors(m.toChosen, m.all); });
      buttons->addWidget(b);
    }
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1);
    layout->addLayout(grid);

    auto* tag = new QCheckBox(TableText(kStrTagImportedColors), this);
    tag->setObjectName(QStringLiteral("tagImported"));
    tag->setChecked(TagImportedColors());
    // The setting is written as soon as the box is toggled, whether the dialog then ends with
    // Import or with Cancel.
    connect(tag, &QCheckBox::toggled, this, [](bool on) { SetTagImportedColors(on); });
    layout->addWidget(tag);

    auto* box = new QDialogButtonBox(this);
    box->addButton(TableText(kStrImportButton), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("import"));
    box->addButton(TableText(kStrCancel), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    Fill();
  }

 private:
  QListWidget* List(const char* name) {
    auto* list = new QListWidget(this);
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(180, 220);
    return list;
  }

  // Rows are read from the list the move starts in, in the order selectedItems gives them. They
  // are model indices because Fill adds one row per entry in vector order.
  void MoveColors(bool toChosen, bool all) {
    if (all) {
      MoveAllImportColors(s_, toChosen);
    } else {
      std::vector<int> rows;
      for (QListWidgetItem* item : (toChosen ? source_ : chosen_)->selectedItems())
        rows.push_back((toChosen ? source_ : chosen_)->row(item));
      MoveImportColors(s_, rows, toChosen);
    }
    // Both lists and both counts are rebuilt after every move.
    Fill();
  }

  void Fill() {
    // Each list is cleared and refilled from its vector, so row i shows entry i.
    for (auto [list, colors] : {std::pair{source_, &s_->source}, std::pair{chosen_, &s_->chosen}}) {
      list->clear();
      for (const CustomColorEntry& e : *colors) list->addItem(QString::fromUtf8(e.name));
    }
    sourceCount_->setText(QString::fromUtf8(FormatString(kStrSourceColors, static_cast<int>(s_->source.size())).c_str()));
    chosenCount_->setText(QString::fromUtf8(FormatString(kStrColorsToImport, static_cast<int>(s_->chosen.size())).c_str()));
  }

  ColorImportState* s_;
  QListWidget* source_;
  QListWidget* chosen_;
  QLabel* sourceCount_;
  QLabel* chosenCount_;
};

}  // namespace

// The state lives here for the whole dialog. A file that cannot be opened returns false before any
// window is shown. Only Import reaches FinishColorImport, which hands the chosen colors to d, and
// its status decides the result.
bool RunColorImport(QWidget* parent, CustomColorDialogState* d, const char* path) {
  ColorImportState state;
  if (!OpenColorImport(&state, path).ok()) return false;
  ColorImportWindow window(parent, &state, path);
  if (window.exec() != QDialog::Accepted) return false;
  return FinishColorImport(d, &state).ok();
}
