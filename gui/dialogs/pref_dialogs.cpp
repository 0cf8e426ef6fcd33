// The small preference dialogs: General Preferences, Scratch Disk, the
// Plug-ins folder choice, Draw Options and Magic Wand Options, each a thin view over its model
// (shell/option_dialogs.h) working on the preferences' working copy.
#include "gui/dialogs/pref_dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/records.h"
#include "gui/dialogs/dialog_common.h"
#include "gui/dialogs/setup_slider.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/sample_store.h"
#include "shell/document.h"
#include "shell/option_dialogs.h"

namespace {

// Position indices of these dialogs.
constexpr int kPlaceGeneralPrefs = 1;
constexpr int kPlaceDrawOptions = 13;
constexpr int kPlaceMagicWandOptions = 11;
constexpr int kPlaceScratchDisk = 15;

QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// One of the five thickness buttons of Draw Options: a black bar of its
// thickness, centred, 6 pixels in from the top and bottom edges; the button
// of the current thickness has an inverted (black) frame.
class ThicknessButton : public QAbstractButton {
 public:
  ThicknessButton(QWidget* parent, int thickness) : QAbstractButton(parent), thickness_(thickness) {
    setObjectName(QStringLiteral("thickness%1").arg(thickness));
    setCheckable(true);
    setAutoExclusive(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(34, 44);
    setAccessibleName(QString::number(DrawBarPixels(thickness)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    int bar = DrawBarPixels(thickness_);
    p.fillRect(QRect((width() - bar) / 2, 6, bar, height() - 12), Qt::black);
    if (isChecked()) {
      p.setPen(QPen(Qt::black, 2));
      p.drawRect(rect().adjusted(1, 1, -1, -1));
    } else {
      p.setPen(QColor(160, 160, 160));
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (hasFocus()) {
      p.setPen(QPen(QColor(64, 96, 200), 1, Qt::DotLine));
      p.drawRect(rect().adjusted(3, 3, -4, -4));
    }
  }

 private:
  int thickness_;
};

}  // namespace

bool RunGeneralPrefs(QWidget* parent) {
  BeginPrefsEdit();
  PlacedDialog dialog(parent, "generalPrefs", kPlaceGeneralPrefs);
  dialog.setWindowTitle(TableText(kStrGeneralPrefsTitle));
  auto* layout = new QVBoxLayout(&dialog);
  for (const PrefCheckBox& box : kGeneralPrefsBoxes) {
    auto* check = new QCheckBox(TableText(box.label), &dialog);
    check->setChecked(PrefBoxChecked(box));
    // Clicked (by the user) rather than toggled: only a change the user
    // makes asks about the stored positions.
    QObject::connect(check, &QCheckBox::clicked, &dialog, [&box](bool on) { SetPrefBox(box, on); });
    layout->addWidget(check);
  }
  auto* budgetRow = new QHBoxLayout;
  auto* budget = new QSpinBox(&dialog);
  budget->setObjectName(QStringLiteral("maxMegapixels"));
  budget->setRange(1, kLargestMaxMegapixels);
  budget->setValue(MaxMegapixelsEdit());
  auto* budgetLabel = new QLabel(TableText(kStrLargestImageLabel), &dialog);
  budgetLabel->setBuddy(budget);
  budgetRow->addWidget(budgetLabel);
  budgetRow->addWidget(budget);
  budgetRow->addWidget(new QLabel(TableText(kStrMegapixels), &dialog));
  layout->addLayout(budgetRow);
  QObject::connect(budget, &QSpinBox::valueChanged, &dialog, [](int v) { SetMaxMegapixelsEdit(v); });
  layout->addWidget(OkCancel(&dialog));
  if (dialog.exec() != QDialog::Accepted) return false;
  CommitPrefsEdit();
  return true;
}

bool RunScratchDisk(QWidget* parent) {
  BeginPrefsEdit();
  PlacedDialog dialog(parent, "scratchDisk", kPlaceScratchDisk);
  dialog.setWindowTitle(TableText(kStrScratchDiskTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  auto* places = new QComboBox(&dialog);
  places->setObjectName(QStringLiteral("scratchPlaces"));
  ScratchChoices choices = ScratchDiskChoices();
  for (const std::string& folder : choices.folders) places->addItem(QString::fromStdString(folder));
  places->setCurrentIndex(choices.current);
  auto* label = new QLabel(TableText(kStrScratchDiskLabel), &dialog);
  label->setBuddy(places);
  form->addRow(label, places);
  layout->addLayout(form);
  layout->addWidget(new QLabel(TableText(kStrChangesImmediate), &dialog));
  layout->addWidget(OkCancel(&dialog));
  if (dialog.exec() != QDialog::Accepted) return false;
  if (!ChooseScratchFolder(places->currentText().toUtf8().constData()).ok()) return false;
  CommitPrefsEdit();
  return true;
}

// The Plug-ins folder is chosen in a file dialog that shows the plug-ins
// (the "Acquire" type) of the folder it is in; its name box is hidden and
// holds a stand-in name, so that OK takes the folder shown. A plug-in chosen
// in the list gives its folder as well.
bool RunPluginFolder(QWidget* parent) {
  static constexpr char kStandIn[] = "foo.Q7A";
  QFileDialog dialog(parent, TableText(kStrSelectPluginFolder));
  dialog.setObjectName(QStringLiteral("plugins"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(TableText(kStrAcquireFilter));
  dialog.setLabelText(QFileDialog::Accept, TableText(kStrOK));
  QString start = QString::fromUtf8(PluginDialogFolder());
  if (QFileInfo(start).isDir()) dialog.setDirectory(start);
  dialog.selectFile(QLatin1String(kStandIn));
  for (const char* name : {"fileNameEdit", "fileNameLabel"})
    if (QWidget* w = dialog.findChild<QWidget*>(QLatin1String(name))) w->hide();
  // Entering a folder clears the name box: the stand-in goes back.
  QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                   [&dialog] { dialog.selectFile(QLatin1String(kStandIn)); });
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    auto* note = new QLabel(TableText(kStrRestartNote), &dialog);
    note->setWordWrap(true);
    grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  QString folder = QFileInfo(dialog.selectedFiles().first()).absolutePath();
  return SetPluginFolder(QDir::toNativeSeparators(folder).toUtf8().constData()).ok();
}

bool RunDrawOptions(QWidget* parent) {
  BeginPrefsEdit();
  PlacedDialog dialog(parent, "drawOptions", kPlaceDrawOptions);
  dialog.setWindowTitle(TableText(kStrDrawOptionsTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* group = new QGroupBox(TableText(kStrDrawThickness), &dialog);
  auto* row = new QHBoxLayout(group);
  ThicknessButton* buttons[kDrawThicknessCount];
  for (int k = 0; k < kDrawThicknessCount; ++k) {
    buttons[k] = new ThicknessButton(group, k);
    buttons[k]->setChecked(k == gPrefsEdit->drawThickness);
    QObject::connect(buttons[k], &QAbstractButton::clicked, &dialog, [k] { SetDrawThickness(k); });
    row->addWidget(buttons[k]);
  }
  layout->addWidget(group);
  QDialogButtonBox* box = OkCancel(&dialog);
  QPushButton* defaults = box->addButton(TableText(kStrDefaults), QDialogButtonBox::ResetRole);
  QObject::connect(defaults, &QPushButton::clicked, &dialog, [&buttons] {
    SetDrawThickness(kDrawThicknessDefault);
    buttons[kDrawThicknessDefault]->setChecked(true);
  });
  layout->addWidget(box);
  if (dialog.exec() != QDialog::Accepted) return false;
  CommitPrefsEdit();
  return true;
}

bool RunMagicWandOptions(QWidget* parent) {
  BeginPrefsEdit();
  PlacedDialog dialog(parent, "magicWandOptions", kPlaceMagicWandOptions);
  dialog.setWindowTitle(TableText(kStrWandOptionsTitle));
  auto* layout = new QVBoxLayout(&dialog);
  // The slider with the edit box beside it, its two ends named under it.
  auto* grid = new QGridLayout;
  auto* slider = new SetupSlider(&dialog, SliderRange{0, kWandToleranceMax});
  slider->setObjectName(QStringLiteral("wandSlider"));
  slider->setMinimumWidth(200);
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName(QStringLiteral("wandTolerance"));
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
  edit->setAlignment(Qt::AlignRight);
  grid->addWidget(slider, 0, 0, 1, 2);
  grid->addWidget(edit, 0, 2);
  grid->addWidget(new QLabel(TableText(kStrWandTight), &dialog), 1, 0, Qt::AlignLeft);
  grid->addWidget(new QLabel(TableText(kStrWandLoose), &dialog), 1, 1, Qt::AlignRight);
  layout->addLayout(grid);
  auto* spread = new QCheckBox(TableText(kStrExpandSpread), &dialog);
  spread->setObjectName(QStringLiteral("expandSpread"));
  layout->addWidget(spread);
  auto show = [&] {
    slider->setValue(gPrefsEdit->wandTolerance);
    edit->setText(QString::number(gPrefsEdit->wandTolerance));
    spread->setChecked(ExpandSpreadEdit());
  };
  show();
  // The slider writes the box; typing moves the slider (the box keeps what
  // was typed until OK reads it).
  slider->onDrag = [&](int value) {
    SetWandToleranceEdit(value);
    edit->setText(QString::number(gPrefsEdit->wandTolerance));
  };
  QObject::connect(edit, &QLineEdit::textEdited, &dialog, [&](const QString& text) {
    int value = WandToleranceFromText(text.toUtf8().constData());
    SetWandToleranceEdit(value);
    slider->setValue(gPrefsEdit->wandTolerance);
  });
  QObject::connect(spread, &QCheckBox::toggled, &dialog, [](bool on) { SetExpandSpreadEdit(on); });
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QPushButton* defaults = box->addButton(TableText(kStrDefaults), QDialogButtonBox::ResetRole);
  QObject::connect(defaults, &QPushButton::clicked, &dialog, [&] {
    WandOptionsDefaults();
    show();
  });
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&] {
    int shown = 0;
    Status read = AcceptWandOptions(edit->text().toUtf8().constData(), &shown);
    if (read.ok()) {
      dialog.accept();
      return;
    }
    // Out of range: the nearest end goes into the box, selected, and the
    // dialog stays open.
    edit->setText(QString::number(shown));
    slider->setValue(shown);
    ShowStatus(read);
    edit->setFocus();
    edit->selectAll();
  });
  layout->addWidget(box);
  return dialog.exec() == QDialog::Accepted;
}
