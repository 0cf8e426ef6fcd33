// The Conversion Setup dialog: the methods, the four accuracy values with
// their fields and sliders, the line type and the art options, with an
// illustration beside each value. Every change goes straight into the
// model's working copy, and the window then shows the model again: the
// enabling, the check marks, the sliders and the pictures.
#include "gui/dialogs/conversion_setup_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

#include "shell/conversion_setup.h"
#include "gui/dialogs/dialog_common.h"
#include "gui/dialogs/setup_pictures.h"
#include "gui/dialogs/setup_slider.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/document.h"

namespace {

// Passed to PlacedDialog with the "conversionSetup" name; custom_color_window.cpp uses its own
// such constants for its windows.
constexpr int kPlaceConversionSetup = 7;

// How one setup field is labeled; MakeField takes the name, MakeValue the name, label and unit.
struct FieldLook {
  const char* name;  // object name of the field; its slider is name + "Slider"
  int label, unit;   // string ids (0: no unit)
};
// Looked up by field index, so the rows must stay in the order of the kSetup field constants.
const FieldLook kFieldLooks[kSetupFieldCount] = {
    {"noise", kStrConvNoise, kStrConvPixels},
    {"thinning", kStrConvThinning, kStrConvSteps},
    {"tolerance", kStrConvTolerance, 0},
    {"curved", kStrConvStraightToCurved, 0},
    {"weight", kStrConvUniformWeight, kStrConvPoints},
};

struct BoxLook {
  const char* name;
  int label;
};
// Looked up by box index in MakeBox, so the rows must stay in the order of the kBox constants.
const BoxLook kBoxLooks[kSetupBoxCount] = {
    {"outline", kStrConvOutline},
    {"centerline", kStrConvCenterline},
    {"lineRecognition", kStrConvLineRecognition},
    {"whiteLines", kStrConvWhiteLines},
    {"uniformWeight", kStrConvUniformWeight},
    {"reverseImage", kStrConvReverseImage},
    {"separateShapes", kStrConvSeparateShapes},
    {"interactiveThinning", kStrConvInteractiveThinning},
    {"refineCurves", kStrConvRefineCurves},
};

// Indexed by the line type value itself: the radio for t calls SetSetupLineType(t), and Refresh
// checks it when lineType == t.
const int kLineTypeLabels[3] = {kStrConvCurvedAndStraight, kStrConvCurvedOnly, kStrConvStraightOnly};

// Every handler writes to the model first and then calls Refresh, which reads gConvSettingsEdit
// again, so the widgets never hold state of their own apart from the text typed into a field.
class ConversionSetupWindow : public PlacedDialog {
 public:
  explicit ConversionSetupWindow(QWidget* parent)
      : PlacedDialog(parent, "conversionSetup", kPlaceConversionSetup), separator_(UserDecimalSeparator()) {
    // Must come before any widget is built: MakeValue asks the model for slider ranges, and
    // ShowFieldTexts and Refresh read gConvSettingsEdit.
    OpenConversionSetup();
    setWindowTitle(TableText(kStrConvSetupTitle));
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(14);

    // The methods and their picture.
    auto* methods = new QGroupBox(TableText(kStrConvMethodGroup), this);
    auto* methodColumn = new QVBoxLayout(methods);
    // Only these three boxes go in the methods group; the other boxes go in the options group
    // below.
    for (int box : {kBoxOutline, kBoxCenterline, kBoxLineRecognition}) methodColumn->addWidget(MakeBox(box, methods));
    methodColumn->addStretch();
    grid->addWidget(methods, 0, 0);
    // Refresh always passes true for this picture; the other three follow their field's enabling.
    methodPicture_ = MakePicture("methodPicture", QSize(172, 100));
    grid->addWidget(methodPicture_, 0, 1);

    // The accuracy values, each with its picture.
    grid->addLayout(MakeValue(kSetupNoise), 1, 0);
    grid->addLayout(MakeValue(kSetupThinning), 2, 0);
    thinningPicture_ = MakePicture("thinningPicture", QSize(172, 70));
    grid->addWidget(thinningPicture_, 2, 1);
    grid->addLayout(MakeValue(kSetupTolerance), 3, 0);
    tolerancePicture_ = MakePicture("tolerancePicture", QSize(172, 70));
    grid->addWidget(tolerancePicture_, 3, 1);

    // The line type, then straight-to-curved (which only curved and straight
    // lines use).
    auto* lines = new QGroupBox(TableText(kStrConvLines), this);
    auto* lineColumn = new QVBoxLayout(lines);
    // The group makes the three radios exclusive, and its ids match the line type values.
    auto* lineTypes = new QButtonGroup(this);
    for (int t = 0; t < 3; ++t) {
      lineType_[t] = new QRadioButton(TableText(kLineTypeLabels[t]), lines);
      lineType_[t]->setObjectName(QStringLiteral("lineType%1").arg(t));
      lineTypes->addButton(lineType_[t], t);
      lineColumn->addWidget(lineType_[t]);
      // Uses clicked, not toggled, so the setChecked calls in Refresh do not feed back into the
      // model.
      connect(lineType_[t], &QRadioButton::clicked, this, [this, t] {
        SetSetupLineType(t);
        Refresh();
      });
    }
    grid->addWidget(lines, 4, 0, 1, 2);
    grid->addLayout(MakeValue(kSetupStraightToCurved), 5, 0);
    curvedPicture_ = MakePicture("curvedPicture", QSize(172, 70));
    grid->addWidget(curvedPicture_, 5, 1);

    // The options.
    auto* options = new QGroupBox(TableText(kStrConvOptions), this);
    auto* optionGrid = new QGridLayout(options);
    optionGrid->addWidget(MakeBox(kBoxWhiteLines, options), 0, 0);
    auto* weightRow = new QHBoxLayout;
    weightRow->addWidget(MakeBox(kBoxUniformWeight, options));
    weightRow->addWidget(MakeField(kSetupWeight, options));
    weightRow->addSpacing(4);
    auto* points = new QLabel(TableText(kStrConvPoints), options);
    // The points label joins the weight field's widgets so Refresh enables it with the field;
    // weight has no slider, so sliders_[kSetupWeight] stays null, and Refresh checks for that.
    fieldWidgets_[kSetupWeight].push_back(points);
    weightRow->addWidget(points);
    weightRow->addStretch();
    optionGrid->addLayout(weightRow, 1, 0);
    optionGrid->addWidget(MakeBox(kBoxReverseImage, options), 2, 0);
    optionGrid->addWidget(MakeBox(kBoxSeparateShapes, options), 0, 1);
    optionGrid->addWidget(MakeBox(kBoxInteractiveThinning, options), 1, 1);
    optionGrid->addWidget(MakeBox(kBoxRefineCurves, options), 2, 1);
    grid->addWidget(options, 6, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* defaults = buttons->addButton(TableText(kStrDefaults), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("defaults"));
    // Keeps Defaults from becoming the button that Enter presses when it has the focus.
    defaults->setAutoDefault(false);
    connect(defaults, &QPushButton::clicked, this, [this] {
      ConversionSetupDefaults();
      // Needed because Refresh does not rewrite field texts, and Defaults changes every value.
      ShowFieldTexts();
      Refresh();
    });
    // Goes through OK(), which closes the window only when the model accepts the values.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 7, 0, 1, 2);

    ShowFieldTexts();
    Refresh();
    fields_[kSetupNoise]->setFocus();
  }

 private:
  QCheckBox* MakeBox(int box, QWidget* parent) {
    auto* check = new QCheckBox(TableText(kBoxLooks[box].label), parent);
    check->setObjectName(QLatin1String(kBoxLooks[box].name));
    boxes_[box] = check;
    // Clicked (by the user) rather than toggled: the window sets the marks
    // itself from the model.
    connect(check, &QCheckBox::clicked, this, [this, box](bool on) {
      // A nonzero return is a string id for a question; the answer is passed back to the model
      // before the window is refreshed.
      int question = ToggleSetupBox(box, on);
      if (question) AnswerPosterizationQuestion(box, AskOKCancel(question) == kAnswerOK);
      Refresh();
    });
    return check;
  }

  QLineEdit* MakeField(int field, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("%1Field").arg(QLatin1String(kFieldLooks[field].name)));
    // Wide enough for eight zeros.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    edit->setAlignment(Qt::AlignRight);
    fields_[field] = edit;
    fieldWidgets_[field].push_back(edit);
    // Each edit is read at once; text the field cannot hold is cleaned out.
    connect(edit, &QLineEdit::textEdited, this, [this, field, edit](const QString& text) {
      SetupFieldRead read = TypeSetupField(field, text.toUtf8().constData(), separator_);
      // Only cleaned text is written back, so ordinary typing keeps its caret; otherwise the caret
      // goes where the model puts it.
      if (read.cleaned) {
        edit->setText(QString::fromStdString(read.text));
        edit->setCursorPosition(read.caret);
      }
      // Moves the slider and picture to the typed value, but leaves the text being typed alone.
      Refresh();
    });
    return edit;
  }

  SetupPicture* MakePicture(const char* name, QSize size) {
    auto* picture = new SetupPicture(this, size);
    picture->setObjectName(QLatin1String(name));
    return picture;
  }

  // A value with a slider: "Label: [field] unit" over the slider, with the
  // ends of the slider's range under it.
  QGridLayout* MakeValue(int field) {
    auto* block = new QGridLayout;
    block->setVerticalSpacing(2);
    auto* label = new QLabel(TableText(kFieldLooks[field].label), this);
    QLineEdit* edit = MakeField(field, this);
    label->setBuddy(edit);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addStretch();
    row->addWidget(edit);
    std::vector<QWidget*>& widgets = fieldWidgets_[field];
    widgets.push_back(label);
    // The units take one column's width, so that the fields line up.
    auto* unit = new QLabel(kFieldLooks[field].unit ? TableText(kFieldLooks[field].unit) : QString(), this);
    // Every unit label is as wide as the pixels text plus 4, whatever its own text.
    unit->setFixedWidth(unit->fontMetrics().horizontalAdvance(TableText(kStrConvPixels)) + 4);
    row->addSpacing(4);
    row->addWidget(unit);
    widgets.push_back(unit);
    block->addLayout(row, 0, 0, 1, 2);

    SliderRange range = SetupSliderRange(field);
    auto* slider = new SetupSlider(this, range);
    slider->setObjectName(QStringLiteral("%1Slider").arg(QLatin1String(kFieldLooks[field].name)));
    sliders_[field] = slider;
    widgets.push_back(slider);
    // The field is rewritten from the model, not from v, so it shows the value exactly as the
    // model stored it.
    slider->onDrag = [this, field, edit](int v) {
      DragSetupSlider(field, v);
      edit->setText(QString::fromStdString(SetupFieldText(gConvSettingsEdit, field, separator_)));
      Refresh();
    };
    // When the drag ends, the value is selected so that typing replaces it.
    slider->onDragEnd = [edit] {
      edit->setFocus();
      edit->selectAll();
    };
    block->addWidget(slider, 1, 0, 1, 2);
    // The ends: whole numbers, or tenths with the user's separator.
    int scale = kSetupFields[field].sliderUnit == 100 ? 1 : 10;
    for (int end = 0; end < 2; ++end) {
      int v = end ? range.max : range.min;
      auto* scaleLabel = new QLabel(QString::fromStdString(FormatScaled(v, scale, separator_)), this);
      scaleLabel->setAlignment(end ? Qt::AlignRight : Qt::AlignLeft);
      QFont small = scaleLabel->font();
      // The end labels are drawn at 85 percent of the normal font size.
      small.setPointSizeF(small.pointSizeF() * 0.85);
      scaleLabel->setFont(small);
      block->addWidget(scaleLabel, 2, end);
      widgets.push_back(scaleLabel);
    }
    return block;
  }

  // Rewrites every field from the model. It is called only when the window opens and on Defaults,
  // so text the user has typed survives each Refresh.
  void ShowFieldTexts() {
    for (int f = 0; f < kSetupFieldCount; ++f)
      fields_[f]->setText(QString::fromStdString(SetupFieldText(gConvSettingsEdit, f, separator_)));
  }

  // Shows the model: enabling, marks, sliders and pictures.
  void Refresh() {
    // Reads the working copy each time; nothing is cached between calls.
    const ConversionSettings* s = gConvSettingsEdit;
    SetupEnabling on = SetupEnable(s);
    for (int f = 0; f < kSetupFieldCount; ++f) {
      for (QWidget* w : fieldWidgets_[f]) w->setEnabled(on.field[f]);
      if (sliders_[f]) sliders_[f]->setValue(SetupSliderValue(s, f));
    }
    for (int b = 0; b < kSetupBoxCount; ++b) {
      boxes_[b]->setEnabled(on.box[b]);
      // setChecked does not emit clicked, so this does not reach ToggleSetupBox.
      boxes_[b]->setChecked(SetupBoxChecked(s, b));
    }
    for (int t = 0; t < 3; ++t) {
      lineType_[t]->setEnabled(on.lineType);
      lineType_[t]->setChecked(s->lineType == t);
    }
    methodPicture_->setPicture(MethodPicture(s), true);
    // Each picture is drawn enabled or dimmed along with its field.
    thinningPicture_->setPicture(ThinningPicture(s->lineThinning), on.field[kSetupThinning]);
    tolerancePicture_->setPicture(TolerancePicture(s->tolerance), on.field[kSetupTolerance]);
    curvedPicture_->setPicture(StraightToCurvedPicture(s->straightToCurved), on.field[kSetupStraightToCurved]);
  }

  void OK() {
    // On failure, result.field is the index of the field that was out of range, or negative when
    // the failure belongs to no field.
    SetupResult result = ConversionSetupOK();
    if (result.status.ok()) {
      accept();
      return;
    }
    // The value out of range was brought to its nearest limit: the field
    // shows it, then the message, then the field has the focus.
    if (result.field >= 0) {
      // The model has brought the value to its limit, so the field is rewritten before the message
      // appears.
      fields_[result.field]->setText(
          QString::fromStdString(SetupFieldText(gConvSettingsEdit, result.field, separator_)));
      Refresh();
    }
    ShowStatus(result.status);
    if (result.field >= 0) {
      fields_[result.field]->setFocus();
      fields_[result.field]->selectAll();
    }
  }

  // Read once when the window opens; every field read, field text and slider end label uses it.
  char separator_;
  QLineEdit* fields_[kSetupFieldCount] = {};
  SetupSlider* sliders_[kSetupFieldCount] = {};
  // For each field, the widgets that Refresh enables and disables together.
  std::vector<QWidget*> fieldWidgets_[kSetupFieldCount];
  QCheckBox* boxes_[kSetupBoxCount] = {};
  QRadioButton* lineType_[3] = {};
  // Not initialized here; the constructor sets all four before its first Refresh.
  SetupPicture *methodPicture_, *thinningPicture_, *tolerancePicture_, *curvedPicture_;
};

}  // namespace

// The window lives on the stack for the modal run. It returns true only when OK() calls accept(),
// which happens after ConversionSetupOK succeeds; Cancel and closing the window return false.
bool RunConversionSetup(QWidget* parent) {
  ConversionSetupWindow window(parent);
  return window.exec() == QDialog::Accepted;
}
