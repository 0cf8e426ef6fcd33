// The Custom Color window. The list shows the entries sorted by name, each
// with a check box for its tag; the boxes on the right edit the entry that
// is current in the list. The entry's name and values are checked when
// another entry is chosen, on New, on Export and on OK; a refused name keeps
// the entry chosen and its name box selected.
//
// The three color models: "White" and "Black" are single-value models that
// show one Tint box (set to 0 and to 100 percent when chosen) and store the
// color as C = M = Y = 0 with K = the tint; "Process" shows the four boxes.
// An entry chosen in the list shows the Process model.
#include "gui/dialogs/custom_color_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

#include "art/render.h"
#include "core/records.h"
#include "engine/custom_colors.h"
#include "gui/dialogs/color_import_window.h"
#include "gui/dialogs/dialog_common.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/custom_color_dialog.h"

namespace {

constexpr int kPlaceCustomColor = 9;
constexpr int kPlaceExportColors = 19;

// The entry's color drawn by our own code: its screen color in a black frame
// (a grey cross when no entry is chosen). A click opens the color picker.
class Swatch : public QAbstractButton {
 public:
  explicit Swatch(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("swatch"));
    setFixedSize(64, 48);
    setFocusPolicy(Qt::StrongFocus);
  }
  void SetEntry(int index) {
    index_ = index;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QRect box = rect().adjusted(0, 0, -1, -1);
    if (const CustomColorEntry* e = CustomColorAt(index_)) {
      uint32_t rgb = DisplayColor(e->color);
      p.fillRect(box, QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    } else {
      p.fillRect(box, Qt::white);
      p.setPen(QColor(160, 160, 160));
      p.drawLine(box.topLeft(), box.bottomRight());
      p.drawLine(box.topRight(), box.bottomLeft());
    }
    p.setPen(Qt::black);
    p.drawRect(box);
    if (hasFocus()) {
      p.setPen(QPen(QColor(64, 96, 200), 1, Qt::DotLine));
      p.drawRect(box.adjusted(3, 3, -3, -3));
    }
  }

 private:
  int index_ = -1;
};

// One value row: its label, a box for the percent, "%" and a slider.
struct ValueRow {
  QLabel* label;
  QLineEdit* box;
  QLabel* percent;
  QSlider* slider;
  void SetVisible(bool on) const {
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(box), static_cast<QWidget*>(percent),
                       static_cast<QWidget*>(slider)})
      w->setVisible(on);
  }
};

enum ColorModel { kModelWhite = 0, kModelBlack = 1, kModelProcess = 2 };

class CustomColorWindow : public PlacedDialog {
 public:
  explicit CustomColorWindow(QWidget* parent) : PlacedDialog(parent, "customColor", kPlaceCustomColor) {
    setWindowTitle(TableText(kStrCustomColorTitle));
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);

    // Left: the list and the counts line under it.
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 1);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("colorList"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setMinimumSize(200, 260);
    left->addWidget(list_, 1);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("counts"));
    left->addWidget(counts_);

    // Right: the name, the color models, the values, the swatch and the buttons.
    auto* right = new QVBoxLayout;
    columns->addLayout(right);
    auto* nameLabel = new QLabel(TableText(kStrChangeNameTo), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setMaxLength(kColorNameMax);
    nameLabel->setBuddy(name_);
    right->addWidget(nameLabel);
    right->addWidget(name_);

    auto* models = new QHBoxLayout;
    models_ = new QButtonGroup(this);
    const struct {
      int text;
      const char* name;
    } kModels[] = {{kStrPaintWhite, "modelWhite"}, {kStrPaintBlack, "modelBlack"}, {kStrPaintProcess, "modelProcess"}};
    for (int m = 0; m < 3; ++m) {
      auto* radio = new QRadioButton(TableText(kModels[m].text), this);
      radio->setObjectName(QLatin1String(kModels[m].name));
      models_->addButton(radio, m);
      models->addWidget(radio);
    }
    models->addStretch(1);
    right->addLayout(models);

    auto* values = new QGridLayout;
    const struct {
      int text;
      const char* name;
    } kRows[] = {{kStrCyan, "cyan"}, {kStrMagenta, "magenta"}, {kStrYellow, "yellow"}, {kStrPaintBlack, "black"},
                 {kStrTint, "tint"}};
    for (int r = 0; r < 5; ++r) {
      ValueRow& row = rows_[r];
      row.label = new QLabel(TableText(kRows[r].text), this);
      row.box = new QLineEdit(this);
      row.box->setObjectName(QLatin1String(kRows[r].name));
      row.box->setFixedWidth(48);
      row.box->setAlignment(Qt::AlignRight);
      row.label->setBuddy(row.box);
      row.percent = new QLabel(QStringLiteral("%"), this);
      row.slider = new QSlider(Qt::Horizontal, this);
      row.slider->setObjectName(QStringLiteral("%1Slider").arg(QLatin1String(kRows[r].name)));
      row.slider->setRange(0, 100);
      row.slider->setMinimumWidth(140);
      values->addWidget(row.label, r, 0);
      values->addWidget(row.box, r, 1);
      values->addWidget(row.percent, r, 2);
      values->addWidget(row.slider, r, 3);
    }
    right->addLayout(values);

    auto* swatchRow = new QHBoxLayout;
    swatch_ = new Swatch(this);
    swatchRow->addWidget(swatch_);
    auto* swatchButtons = new QVBoxLayout;
    getSwatch_ = NamedButton(kStrGetSwatchColor, "getSwatch", this);
    unused_ = NamedButton(kStrSelectAllUnused, "selectUnused", this);
    swatchButtons->addWidget(getSwatch_);
    swatchButtons->addWidget(unused_);
    swatchRow->addLayout(swatchButtons);
    right->addLayout(swatchRow);

    auto* listButtons = new QGridLayout;
    newButton_ = NamedButton(kStrNewButton, "new", this);
    delete_ = NamedButton(kStrColorMenuDelete, "delete", this);
    auto* import = NamedButton(kStrColorMenuImport, "import", this);
    auto* exportButton = NamedButton(kStrColorMenuExport, "export", this);
    listButtons->addWidget(newButton_, 0, 0);
    listButtons->addWidget(delete_, 0, 1);
    listButtons->addWidget(import, 1, 0);
    listButtons->addWidget(exportButton, 1, 1);
    right->addLayout(listButtons);
    right->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    CustomColorDialogOpen(&state_);
    Fill(CustomColorCount() ? SortCustomColors()[0] : -1);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { Choose(row); });
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { Tag(item); });
    connect(models_, &QButtonGroup::idClicked, this, [this](int m) { PickModel(m); });
    for (int r = 0; r < 5; ++r) {
      connect(rows_[r].box, &QLineEdit::editingFinished, this, [this, r] { ValueTyped(r); });
      connect(rows_[r].slider, &QSlider::valueChanged, this, [this, r](int v) { ValueSlid(r, v); });
    }
    connect(swatch_, &QAbstractButton::clicked, this, [this] { PickColor(); });
    connect(getSwatch_, &QPushButton::clicked, this, [this] { GetSwatch(); });
    connect(unused_, &QPushButton::clicked, this, [this] { SelectUnused(); });
    connect(newButton_, &QPushButton::clicked, this, [this] { New(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    connect(import, &QPushButton::clicked, this, [this] { Import(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { Export(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }

  void accept() override {
    if (!LeaveEntry()) return;
    CustomColorDialogOK(&state_);
    PlacedDialog::accept();
  }
  void reject() override {
    CustomColorDialogCancel(&state_);
    PlacedDialog::reject();
  }

 private:
  // The list in sorted order, `select` (an entry index) current and selected.
  void Fill(int select) {
    QSignalBlocker block(list_);
    list_->clear();
    rowEntry_.clear();
    int16_t* order = SortCustomColors();
    int current = -1;
    for (int r = 0; r < CustomColorCount(); ++r) {
      const CustomColorEntry* e = CustomColorAt(order[r]);
      auto* item = new QListWidgetItem(QString::fromUtf8(e->name), list_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(e->tagged ? Qt::Checked : Qt::Unchecked);
      rowEntry_.push_back(order[r]);
      if (order[r] == select) current = r;
    }
    list_->setCurrentRow(current);
    entry_ = select >= 0 && current >= 0 ? select : -1;
    ShowEntry();
    ShowCounts();
  }

  int EntryOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(rowEntry_.size()) ? rowEntry_[static_cast<size_t>(row)] : -1;
  }
  int RowOfEntry(int index) const {
    auto at = std::find(rowEntry_.begin(), rowEntry_.end(), index);
    return at == rowEntry_.end() ? -1 : static_cast<int>(at - rowEntry_.begin());
  }

  void ShowCounts() {
    char text[96];
    FormatColorCounts(text, sizeof text);
    counts_->setText(QString::fromUtf8(text));
  }

  // The boxes show the current entry in the Process model.
  void ShowEntry() {
    const CustomColorEntry* e = CustomColorAt(entry_);
    name_->setText(e ? QString::fromUtf8(e->name) : QString());
    name_->setEnabled(e != nullptr);
    SetModel(kModelProcess);
    ShowAllValues();
    swatch_->SetEntry(entry_);
    swatch_->setEnabled(e != nullptr);
    uint8_t cmyk[4];
    getSwatch_->setEnabled(e && CurrentSwatchColor(cmyk));
    delete_->setEnabled(!list_->selectedItems().isEmpty() || e);
    for (QAbstractButton* b : models_->buttons()) b->setEnabled(e != nullptr);
  }

  // The boxes show the entry's values; a box the user has typed into and
  // not yet left keeps its text (unless it is the one just taken, `taken`).
  void ShowValues(int taken = -1) {
    updating_ = true;
    for (int r = 0; r < 5; ++r) {
      int v = r < 4 ? ColorPercent(entry_, r) : ColorPercent(entry_, 3);
      if (r == taken || !rows_[r].box->isModified())
        rows_[r].box->setText(entry_ >= 0 ? QString::number(v) : QString());
      rows_[r].box->setEnabled(entry_ >= 0);
      rows_[r].slider->setValue(v);
      rows_[r].slider->setEnabled(entry_ >= 0);
    }
    updating_ = false;
    swatch_->update();
  }

  // A new color for the whole entry: every box shows it, typed or not.
  void ShowAllValues() {
    for (const ValueRow& row : rows_) row.box->setModified(false);
    ShowValues();
  }

  void SetModel(int model) {
    if (QAbstractButton* b = models_->button(model)) b->setChecked(true);
    for (int r = 0; r < 4; ++r) rows_[r].SetVisible(model == kModelProcess);
    rows_[4].SetVisible(model != kModelProcess);
  }

  // Leaves the current entry: its values and its name as typed are checked
  // and taken. False (the name box selected) when the name is refused;
  // `*renamed` tells whether the name changed.
  bool LeaveEntry(bool* renamed = nullptr) {
    if (renamed) *renamed = false;
    if (entry_ < 0) return true;
    for (int r = 0; r < 5; ++r)
      if (!rows_[r].box->isHidden()) ValueTyped(r);
    std::string typed = name_->text().toStdString();
    if (typed == CustomColorAt(entry_)->name) return true;
    if (!CommitColorName(entry_, typed.c_str()).ok()) {
      name_->setFocus();
      name_->selectAll();
      return false;
    }
    if (QListWidgetItem* item = list_->item(RowOfEntry(entry_))) {
      QSignalBlocker block(list_);
      item->setText(name_->text());
    }
    if (renamed) *renamed = true;
    return true;
  }

  void Choose(int row) {
    int next = EntryOfRow(row);
    if (next == entry_) return;
    bool renamed;
    if (!LeaveEntry(&renamed)) {
      QSignalBlocker block(list_);
      list_->setCurrentRow(RowOfEntry(entry_));
      return;
    }
    // A renamed entry takes its place in the sorted view.
    if (renamed) {
      Fill(next);
      return;
    }
    entry_ = next;
    ShowEntry();
  }

  void Tag(QListWidgetItem* item) {
    CustomColorEntry* e = CustomColorAt(EntryOfRow(list_->row(item)));
    if (!e) return;
    e->tagged = item->checkState() == Qt::Checked ? 1 : 0;
    ShowCounts();
  }

  void PickModel(int model) {
    if (entry_ < 0) return;
    SetModel(model);
    if (model == kModelProcess) return;
    SetTintColor(entry_, model == kModelWhite ? 0 : 100);
    ShowAllValues();
  }

  // A typed value: out of 0..100 the closest value goes in with the message.
  void ValueTyped(int r) {
    if (entry_ < 0 || updating_) return;
    bool number = false;
    int typed = rows_[r].box->text().trimmed().toInt(&number);
    if (!number) typed = 0;
    // An unchanged box leaves the byte as it is (a percent stands for
    // several bytes).
    if (number && typed == ColorPercent(entry_, r < 4 ? r : 3)) return;
    int used;
    CheckColorPercent(typed, &used);
    StoreValue(r, used);
  }
  void ValueSlid(int r, int v) {
    if (entry_ < 0 || updating_) return;
    StoreValue(r, v);
  }
  void StoreValue(int r, int percent) {
    if (r < 4) SetColorPercent(entry_, r, percent);
    else SetTintColor(entry_, percent);
    ShowValues(r);
  }

  void PickColor() {
    if (entry_ < 0) return;
    uint32_t rgb = DisplayColor(CustomColorAt(entry_)->color);
    QColorDialog picker(QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), this);
    picker.setObjectName(QStringLiteral("colorPicker"));
    picker.setOption(QColorDialog::DontUseNativeDialog, true);
    if (picker.exec() != QDialog::Accepted) return;
    QColor c = picker.selectedColor();
    SetPickedColor(entry_, c.red(), c.green(), c.blue());
    SetModel(kModelProcess);
    ShowAllValues();
  }

  void GetSwatch() {
    uint8_t cmyk[4];
    if (entry_ < 0 || !CurrentSwatchColor(cmyk)) return;
    if (DialogSwatchColor(entry_, cmyk).ok()) {
      SetModel(kModelProcess);
      ShowAllValues();
    }
  }

  void SelectUnused() {
    QSignalBlocker block(list_);
    list_->clearSelection();
    for (int r = 0; r < list_->count(); ++r)
      if (!DialogColorInUse(state_, EntryOfRow(r))) list_->item(r)->setSelected(true);
    delete_->setEnabled(!list_->selectedItems().isEmpty());
  }

  void New() {
    if (!LeaveEntry()) return;
    int index;
    if (DialogNewColor(&state_, &index).ok()) Fill(index);
    name_->setFocus();
    name_->selectAll();
  }

  // Every selected entry goes; the entry now at the first deleted row (or
  // the last one) is chosen.
  void Delete() {
    std::vector<int> gone;
    int firstRow = list_->count();
    for (QListWidgetItem* item : list_->selectedItems()) {
      gone.push_back(EntryOfRow(list_->row(item)));
      firstRow = std::min(firstRow, list_->row(item));
    }
    if (gone.empty() && entry_ >= 0) {
      gone.push_back(entry_);
      firstRow = RowOfEntry(entry_);
    }
    if (gone.empty()) return;
    DialogDeleteColors(&state_, gone);
    entry_ = -1;
    Fill(-1);
    int row = std::min(firstRow, list_->count() - 1);
    Fill(EntryOfRow(row));
  }

  void Import() {
    QFileDialog files(this);
    files.setObjectName(QStringLiteral("importColors"));
    files.setOption(QFileDialog::DontUseNativeDialog, true);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFile);
    // Color files usually have no extension ("Default Custom Colors"): the
    // filter of all files lists every name, with or without a dot.
    files.setNameFilter(TableText(kStrAllFilesFilter).replace(QStringLiteral("*.*"), QStringLiteral("*")));
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) return;
    int keep = entry_;
    RunColorImport(this, &state_, files.selectedFiles().first().toUtf8().constData());
    Fill(keep);
  }

  void Export() {
    if (!LeaveEntry()) return;
    QFileDialog files(this, TableText(kStrExportColorsTo));
    files.setObjectName(QStringLiteral("exportColors"));
    files.setOption(QFileDialog::DontUseNativeDialog, true);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setFileMode(QFileDialog::AnyFile);
    files.setDirectory(QString::fromUtf8(ModuleFolder()));
    files.selectFile(TableText(kStrDefaultColorsFile));
    auto* tagged = new QCheckBox(TableText(kStrExportTaggedOnly), &files);
    tagged->setObjectName(QStringLiteral("taggedOnly"));
    tagged->setChecked(ExportTaggedOnly());
    if (auto* grid = qobject_cast<QGridLayout*>(files.layout()))
      grid->addWidget(tagged, grid->rowCount(), 0, 1, grid->columnCount());
    PlaceDialog(&files, kPlaceExportColors);
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) return;
    DialogExportColors(files.selectedFiles().first().toUtf8().constData(), tagged->isChecked());
    Fill(entry_);
  }

  CustomColorDialogState state_;
  std::vector<int> rowEntry_;  // the entry index of each row
  int entry_ = -1;             // the entry the boxes edit
  bool updating_ = false;
  QListWidget* list_;
  QLabel* counts_;
  QLineEdit* name_;
  QButtonGroup* models_;
  ValueRow rows_[5];
  Swatch* swatch_;
  QPushButton *getSwatch_, *unused_, *newButton_, *delete_;
};

}  // namespace

bool RunCustomColor(QWidget* parent) {
  CustomColorWindow window(parent);
  return window.exec() == QDialog::Accepted;
}
