// The Color/Grayscale Setup and Levels windows. Each holds the state of one
// opening of its model and shows the edited values through it; the models
// say what is enabled, check the typed values and return the message to
// show (or the question to ask), which these windows show.
#include "gui/dialogs/color_windows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <functional>

#include "core/records.h"
#include "shell/color_setup.h"
#include "engine/levels.h"
#include "engine/settings.h"
#include "gui/dialogs/dialog_common.h"
#include "gui/dialogs/setup_slider.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/document.h"

namespace {

// Position indices of these dialogs.
constexpr int kPlaceLevels = 4;
constexpr int kPlaceColorSetup = 14;

// A box for a whole number: digits and a leading minus (a value out of range
// is typed and then refused with its message, not kept from being typed).
QLineEdit* NumberBox(QWidget* parent, const QString& name) {
  // The pattern allows an optional minus and at most four digits. It also lets through an empty
  // box or a lone minus, which toInt reads as 0; for example, "-" gives 0.
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,4}")), box));
  box->setFixedWidth(52);
  return box;
}

// A zero separator in the document means the period is used.
char DecimalSeparator() { return gDocument->decimalSeparator ? gDocument->decimalSeparator : '.'; }

// ---------------------------------------------------------------------------
// Color/Grayscale Setup.

class ColorSetupWindow : public PlacedDialog {
 public:
  // ctx_ is taken before the model opens. The check boxes and choices write gConvSettingsEdit
  // directly, while numbers typed in the boxes stay in state_.typed until CheckColorField judges
  // them.
  explicit ColorSetupWindow(QWidget* parent) : PlacedDialog(parent, "colorSetup", kPlaceColorSetup) {
    setWindowTitle(TableText(kStrColorSetupTitle));
    ctx_ = CurrentColorSetupContext();
    OpenColorSetup(&state_);

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    // The lists and the maximum box.
    auto* form = new QFormLayout;
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("posterization"));
    // Each item stores its mode as data. When the custom item is left out, rows no longer equal
    // modes, which is why Refresh looks the mode up with findData.
    const int modes[4][2] = {{kPosterLimited, kStrLimitedColors},
                             {kPosterUnlimited, kStrUnlimitedColors},
                             {kPosterCustom, kStrUseCustomColors},
                             {kPosterBlackWhite, kStrBlackWhiteOnly}};
    for (const auto& m : modes)
      if (m[0] != kPosterCustom || ColorSetupEnable(gConvSettingsEdit, ctx_).customItem)
        mode_->addItem(TableText(m[1]), m[0]);
    AddRow(form, kStrPosterization, mode_);
    // boxes_ and sliders_ are indexed by field, and fields without a slider keep a null slider
    // entry.
    boxes_[kFieldMaxColors] = NumberBox(this, QStringLiteral("maxColors"));
    AddRow(form, kStrMaximumColors, boxes_[kFieldMaxColors]);
    noise_ = new QComboBox(this);
    noise_->setObjectName(QStringLiteral("noiseReduction"));
    // The row index is stored as noiseReduction, so the order None, Medium, Maximum is the value
    // order 0, 1, 2.
    for (int label : {kStrPaintNone, kStrNoiseMedium, kStrNoiseMaximum}) noise_->addItem(TableText(label));
    AddRow(form, kStrNoiseReduction, noise_);
    left->addLayout(form);

    auto* custom = new QGroupBox(TableText(kStrCustomColorOptions), this);
    auto* customLayout = new QVBoxLayout(custom);
    tagged_ = Check(custom, customLayout, "taggedOnly", kStrTaggedColorsOnly);
    tints_ = Check(custom, customLayout, "generateTints", kStrGenerateTints);
    addNew_ = Check(custom, customLayout, "addNewColors", kStrAddNewColors);
    left->addWidget(custom);
    left->addStretch(1);

    // Color conversion: Complexity with its slider, Reduce detail, Color
    // averaging.
    auto* color = new QGroupBox(TableText(kStrColorConversion), this);
    auto* colorLayout = new QVBoxLayout(color);
    auto* complexityRow = new QHBoxLayout;
    boxes_[kFieldComplexity] = NumberBox(color, QStringLiteral("complexity"));
    auto* complexityLabel = new QLabel(TableText(kStrComplexity), color);
    complexityLabel->setBuddy(boxes_[kFieldComplexity]);
    complexityRow->addWidget(complexityLabel);
    complexityRow->addWidget(boxes_[kFieldComplexity]);
    complexityRow->addStretch(1);
    colorLayout->addLayout(complexityRow);
    colorLayout->addWidget(NewSlider(color, kFieldComplexity, "complexitySlider"));
    auto* ends = new QHBoxLayout;
    fewer_ = new QLabel(TableText(kStrFewerPaths), color);
    more_ = new QLabel(TableText(kStrMorePaths), color);
    ends->addWidget(fewer_);
    ends->addStretch(1);
    ends->addWidget(more_);
    colorLayout->addLayout(ends);
    reduce_ = Check(color, colorLayout, "reduceDetail", kStrReduceDetail);
    averaging_ = Check(color, colorLayout, "colorAveraging", kStrColorAveraging);
    adaptive_ = Check(color, colorLayout, "adaptivePalette", kStrAdaptivePalette);
    right->addWidget(color);

    // Black and white conversion: Threshold or Contrast with their
    // percentages, and Boost.
    auto* bw = new QGroupBox(TableText(kStrBlackWhiteConversion), this);
    auto* grid = new QGridLayout(bw);
    threshold_ = new QRadioButton(TableText(kStrThreshold), bw);
    threshold_->setObjectName(QStringLiteral("thresholdMode"));
    contrast_ = new QRadioButton(TableText(kStrContrast), bw);
    contrast_->setObjectName(QStringLiteral("contrastMode"));
    boost_ = new QCheckBox(TableText(kStrBoost), bw);
    boost_->setObjectName(QStringLiteral("boost"));
    boxes_[kFieldThreshold] = NumberBox(bw, QStringLiteral("threshold"));
    boxes_[kFieldContrast] = NumberBox(bw, QStringLiteral("contrast"));
    boxes_[kFieldBoost] = NumberBox(bw, QStringLiteral("boostPercent"));
    // The threshold and contrast sliders are placed in the grid below through sliders_; the boost
    // box gets no slider.
    NewSlider(bw, kFieldThreshold, "thresholdSlider");
    NewSlider(bw, kFieldContrast, "contrastSlider");
    grid->addWidget(threshold_, 0, 0);
    grid->addWidget(boxes_[kFieldThreshold], 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), bw), 0, 2);
    grid->addWidget(sliders_[kFieldThreshold], 0, 3);
    grid->addWidget(contrast_, 1, 0);
    grid->addWidget(boxes_[kFieldContrast], 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), bw), 1, 2);
    grid->addWidget(sliders_[kFieldContrast], 1, 3);
    grid->addWidget(boost_, 2, 0);
    grid->addWidget(boxes_[kFieldBoost], 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), bw), 2, 2);
    grid->setColumnStretch(3, 1);
    right->addWidget(bw);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* defaults = buttons->addButton(TableText(kStrDefaults), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("defaults"));
    preview_ = buttons->addButton(TableText(kStrEpsPreview), QDialogButtonBox::ActionRole);
    preview_->setObjectName(QStringLiteral("preview"));
    layout->addWidget(buttons);

    // textEdited fires only for user typing, not for the setText calls in Refresh, so refreshing
    // does not feed back into Typed. editingFinished runs the check when the box is left or Enter
    // is pressed.
    for (int f = 0; f < kColorFieldCount; ++f) {
      QLineEdit* box = boxes_[f];
      connect(box, &QLineEdit::textEdited, this, [this, f](const QString& text) { Typed(f, text); });
      connect(box, &QLineEdit::editingFinished, this, [this, f] { Left(f); });
      if (SetupSlider* slider = sliders_[f]) {
        // A drag writes the value and checks it at once, unlike typing, which waits until the box
        // is left.
        slider->onDrag = [this, f](int v) {
          state_.typed[f] = v;
          CheckColorField(&state_, f);
          Refresh();
        };
        // When a drag ends, the box gets the focus with its text selected.
        slider->onDragEnd = [this, f] { Focus(f); };
      }
    }
    // activated fires for user choices only, so Refresh setting the index does not call back here.
    connect(mode_, &QComboBox::activated, this, [this](int index) {
      SetPosterizationMode(gConvSettingsEdit, mode_->itemData(index).toInt());
      Refresh();
    });
    connect(noise_, &QComboBox::activated, this, [this](int index) {
      gConvSettingsEdit->noiseReduction = static_cast<int16_t>(index);
    });
    ConversionSettings* s = gConvSettingsEdit;
    BindBit(tagged_, &s->optionFlags, Option::taggedOnly, false);
    BindBit(tints_, &s->colorFlags, ColorOption::generateTints, false);
    BindBit(addNew_, &s->optionFlags, Option::addNewColors, false);
    BindBit(reduce_, &s->optionFlags, Option::reduceDetail, false);
    // This binding is inverse: the box shows averaging as on, while the stored bit turns it off.
    BindBit(averaging_, &s->colorFlags, ColorOption::averagingOff, true);
    BindBit(adaptive_, &s->colorFlags, ColorOption::adaptivePalette, false);
    // Contrast sets the method bit and Threshold, handled below, clears it. Refresh sets both
    // radio buttons from that one bit.
    BindBit(contrast_, &s->methodFlags, Method::contrast, false);
    BindBit(boost_, &s->methodFlags, Method::boost, false);
    connect(threshold_, &QRadioButton::clicked, this, [this] {
      gConvSettingsEdit->methodFlags &= static_cast<uint8_t>(~Method::contrast);
      Refresh();
    });
    // Defaults reset the model's values, and the window then redraws everything from them.
    connect(defaults, &QPushButton::clicked, this, [this] {
      ColorSetupDefaults(&state_);
      Refresh();
    });
    connect(preview_, &QPushButton::clicked, this, [this] { Show(ColorSetupPreview(&state_, ctx_)); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Refresh();
  }

  // When the model asks a question, the answer goes back through ColorSetupAnswer and the window
  // stays open whichever answer is given. A failing status is shown and also keeps the window
  // open. Only a clean OK closes the model before the dialog accepts.
  void accept() override {
    ColorSetupResult r = ColorSetupOK(&state_, ctx_);
    if (r.question) {
      bool yes = AskQuestion(r.question) == kAnswerYes;
      Show(ColorSetupAnswer(&state_, ctx_, yes));
      return;
    }
    if (!r.status.ok()) {
      Show(r);
      return;
    }
    CloseColorSetup(&state_);
    PlacedDialog::accept();
  }
  // Cancel, Esc and the close box all pass through here, so the model is closed on every way out
  // other than OK.
  void reject() override {
    CloseColorSetup(&state_);
    PlacedDialog::reject();
  }

 private:
  void AddRow(QFormLayout* form, int label, QWidget* field) {
    auto* l = new QLabel(TableText(label), this);
    l->setBuddy(field);
    form->addRow(l, field);
  }
  // The slider of a box, over the range the box's value is checked against;
  // at least 150 pixels wide, so that a percent slider keeps a usable track.
  SetupSlider* NewSlider(QWidget* parent, int field, const char* name) {
    auto* slider = new SetupSlider(parent, ColorSliderRange(field));
    slider->setObjectName(QLatin1String(name));
    slider->setMinimumWidth(150);
    sliders_[field] = slider;
    return slider;
  }
  static QCheckBox* Check(QWidget* parent, QBoxLayout* layout, const char* name, int label) {
    auto* box = new QCheckBox(TableText(label), parent);
    box->setObjectName(QLatin1String(name));
    layout->addWidget(box);
    return box;
  }
  // A check box or choice that sets (or, `inverse`, clears) one bit.
  void BindBit(QAbstractButton* button, uint8_t* flags, uint8_t bit, bool inverse) {
    connect(button, &QAbstractButton::clicked, this, [this, flags, bit, inverse](bool on) {
      if (on != inverse) *flags |= bit;
      else *flags &= static_cast<uint8_t>(~bit);
      Refresh();
    });
  }

  // Text that is not a number reads as 0. The slider follows at once, but the value is checked
  // only when the box is left.
  void Typed(int field, const QString& text) {
    state_.typed[field] = text.toInt();
    if (sliders_[field]) sliders_[field]->setValue(state_.typed[field]);
  }
  // Leaving a box checks it.
  void Left(int field) {
    // A disabled box is skipped, so a field that the mode does not use raises no message.
    if (!boxes_[field]->isEnabled()) return;
    ColorFieldCheck check = CheckColorField(&state_, field);
    Refresh();
    if (check.message) {
      ShowWarning(check.message);
      // The focus goes to the field the check names, which may be a different box from the one
      // just left.
      Focus(check.field);
    }
  }
  // Fields outside the range, such as a negative one meaning none, are ignored.
  void Focus(int field) {
    if (field < 0 || field >= kColorFieldCount) return;
    boxes_[field]->setFocus();
    boxes_[field]->selectAll();
  }
  void Show(const ColorSetupResult& r) {
    // Redrawing first means the focused box already shows the model's corrected value.
    Refresh();
    ShowStatus(r.status);
    if (r.field >= 0) Focus(r.field);
  }

  // Shows gConvSettingsEdit and the typed values, and enables by mode.
  void Refresh() {
    const ConversionSettings* s = gConvSettingsEdit;
    ColorSetupEnabling e = ColorSetupEnable(s, ctx_);
    int mode = PosterizationModeOf(s, ctx_.grayImage);
    mode_->setCurrentIndex(mode_->findData(mode));
    noise_->setCurrentIndex(s->noiseReduction);
    for (int f = 0; f < kColorFieldCount; ++f) {
      QString text = QString::number(state_.typed[f]);
      // Outside Limited mode, the Maximum colors box shows MaxColorsShown instead of the typed
      // value, and stays empty when that value is negative.
      if (f == kFieldMaxColors && mode != kPosterLimited) {
        int shown = MaxColorsShown(s, ctx_);
        text = shown < 0 ? QString() : QString::number(shown);
      }
      // Text is set only when it differs, so the box being typed in keeps its cursor instead of
      // having its text replaced.
      if (boxes_[f]->text() != text) boxes_[f]->setText(text);
      if (sliders_[f]) sliders_[f]->setValue(state_.typed[f]);
    }
    tagged_->setChecked(s->optionFlags & Option::taggedOnly);
    tints_->setChecked(s->colorFlags & ColorOption::generateTints);
    addNew_->setChecked(s->optionFlags & Option::addNewColors);
    reduce_->setChecked(s->optionFlags & Option::reduceDetail);
    // The box is checked when averagingOff is clear.
    averaging_->setChecked(!(s->colorFlags & ColorOption::averagingOff));
    adaptive_->setChecked(s->colorFlags & ColorOption::adaptivePalette);
    bool contrast = s->methodFlags & Method::contrast;
    threshold_->setChecked(!contrast);
    contrast_->setChecked(contrast);
    boost_->setChecked(s->methodFlags & Method::boost);

    // Enabling comes entirely from ColorSetupEnable; the Boost check box follows the contrast box.
    threshold_->setEnabled(e.thresholdChoice);
    contrast_->setEnabled(e.thresholdChoice);
    boxes_[kFieldThreshold]->setEnabled(e.thresholdBox);
    sliders_[kFieldThreshold]->setEnabled(e.thresholdBox);
    boxes_[kFieldContrast]->setEnabled(e.contrastBox);
    sliders_[kFieldContrast]->setEnabled(e.contrastBox);
    boost_->setEnabled(e.contrastBox);
    boxes_[kFieldBoost]->setEnabled(e.boostBox);
    // The complexity box, its slider, the Fewer and More labels and Reduce detail are enabled
    // together.
    for (QWidget* w : {static_cast<QWidget*>(boxes_[kFieldComplexity]), static_cast<QWidget*>(sliders_[kFieldComplexity]),
                       static_cast<QWidget*>(fewer_), static_cast<QWidget*>(more_), static_cast<QWidget*>(reduce_)})
      w->setEnabled(e.complexity);
    averaging_->setEnabled(e.averaging);
    adaptive_->setEnabled(e.adaptive);
    boxes_[kFieldMaxColors]->setEnabled(e.maxColors);
    addNew_->setEnabled(e.addNewColors);
    tagged_->setEnabled(e.customOptions);
    tints_->setEnabled(e.customOptions);
    preview_->setEnabled(e.preview);
  }

  ColorSetupState state_{};
  ColorSetupContext ctx_{};
  QComboBox *mode_, *noise_;
  QLineEdit* boxes_[kColorFieldCount] = {};
  SetupSlider* sliders_[kColorFieldCount] = {};
  QCheckBox *tagged_, *tints_, *addNew_, *reduce_, *averaging_, *adaptive_, *boost_;
  QRadioButton *threshold_, *contrast_;
  QLabel *fewer_, *more_;
  QPushButton* preview_;
};

// ---------------------------------------------------------------------------
// Levels.

// The histogram (a box 256 pixels wide with bars of at most 100 pixels) and
// under it the strip of the three markers, which a press picks and a drag
// moves.
class LevelsGraph : public QWidget {
 public:
  // kStripTop is 100 + 2 + 4 = 106, so the marker strip starts 6 pixels under the bars. The widget
  // is 256 + 12 = 268 pixels wide and 106 + 7 = 113 high.
  static constexpr int kWidth = 256, kBars = 100, kPad = 6, kStripTop = kBars + 2 + 4;

  LevelsGraph(QWidget* parent, LevelsValues* values, const LevelsHistogram* histogram)
      : QWidget(parent), values_(values), histogram_(histogram) {
    setObjectName(QStringLiteral("levelsGraph"));
    setFixedSize(kWidth + 2 * kPad, kStripTop + 7);
  }
  // The point (in this widget) over a level in the marker strip.
  static QPoint MarkerPoint(int level) { return QPoint(kPad + MarkerX(level, kWidth), kStripTop + 3); }

  // Either callback may be left empty; each is tested before it is called.
  std::function<void()> changed;             // a drag changed a value
  std::function<void(int marker)> released;  // the drag of a marker ended

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The box starts one pixel left of the first bar and measures 257 by 101 including its border,
    // so bars at x from kPad to kPad + 255, reaching up to y 100, sit inside it.
    QRect box(kPad - 1, 0, kWidth + 1, kBars + 1);
    p.fillRect(box, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(box);
    for (int i = 0; i < kWidth; ++i) {
      int bar = HistogramBar(*histogram_, i, kWidth);
      // A bar of height b covers y from 100 up to 101 - b. So b = 1 draws one pixel, and b = 100
      // reaches y = 1, just under the border.
      if (bar > 0) p.drawLine(kPad + i, kBars, kPad + i, kBars - bar + 1);
    }
    // White point first (an outline), then the midpoint (middle gray) and
    // the black point (black) over it.
    Marker(&p, values_->white, Qt::white);
    Marker(&p, LevelsMidpoint(*values_), QColor(128, 128, 128));
    Marker(&p, values_->black, Qt::black);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Presses above y = 104, two pixels over the strip, land on the histogram and pick nothing.
    if (e->position().y() < kStripTop - 2) return;
    int level = LevelAt(e);
    // PickMarker chooses the marker for the pressed level, and the press itself already drags that
    // marker there.
    dragged_ = PickMarker(*values_, level);
    Drag(level);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Moves count only while a marker is held and the left button is down.
    if (dragged_ >= 0 && (e->buttons() & Qt::LeftButton)) Drag(LevelAt(e));
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (dragged_ < 0) return;
    int marker = dragged_;
    // dragged_ is cleared before the callback runs.
    dragged_ = -1;
    if (released) released(marker);
  }

 private:
  static int LevelAt(QMouseEvent* e) {
    // x is measured from the box's left edge and clamped to 0 through 256 before conversion. For
    // example, -3 reads as 0 and 300 reads as 256.
    int x = static_cast<int>(e->position().x()) - kPad;
    return LevelAtX(x < 0 ? 0 : x > kWidth ? kWidth : x, kWidth);
  }
  void Drag(int level) {
    // When DragMarker reports no change, nothing is repainted or announced.
    if (!DragMarker(values_, dragged_, level)) return;
    update();
    if (changed) changed();
  }
  static void Marker(QPainter* p, int level, const QColor& fill) {
    int x = kPad + MarkerX(level, kWidth);
    QPolygon t;
    // The apex sits on the strip's top edge at the level's x, with the base 5 pixels lower and 10
    // pixels wide.
    t << QPoint(x, kStripTop) << QPoint(x + 5, kStripTop + 5) << QPoint(x - 5, kStripTop + 5);
    p->setPen(Qt::black);
    p->setBrush(fill);
    p->drawPolygon(t);
  }

  LevelsValues* values_;
  const LevelsHistogram* histogram_;
  int dragged_ = -1;
};

class LevelsWindow : public PlacedDialog {
 public:
  // d_ is a copy of the opened dialog. The graph holds pointers to d_.values and histogram_, which
  // are members of this window, and the window outlives the graph it parents.
  LevelsWindow(QWidget* parent, const LevelsDialog& d) : PlacedDialog(parent, "levels", kPlaceLevels), d_(d) {
    setWindowTitle(TableText(kStrLevelsTitle));
    // The histogram is computed once, when the window opens.
    ComputeLevelsHistogram(&histogram_);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    graph_ = new LevelsGraph(this, &d_.values, &histogram_);
    left->addWidget(graph_);
    auto* row = new QHBoxLayout;
    const char* names[3] = {"blackPoint", "gamma", "whitePoint"};
    for (int k = 0; k < 3; ++k) {
      boxes_[k] = new QLineEdit(this);
      boxes_[k]->setObjectName(QLatin1String(names[k]));
      boxes_[k]->setFixedWidth(52);
      boxes_[k]->setMaxLength(8);
      if (k > 0) row->addStretch(1);
      row->addWidget(boxes_[k]);
    }
    // The boxes run black, gamma, white from left to right, like the markers, and their alignment
    // pushes each one toward its own side.
    boxes_[kBoxWhite]->setAlignment(Qt::AlignRight);
    boxes_[kBoxGamma]->setAlignment(Qt::AlignHCenter);
    left->addLayout(row);
    left->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    QPushButton* preview = buttons->addButton(TableText(kStrEpsPreview), QDialogButtonBox::ActionRole);
    preview->setObjectName(QStringLiteral("preview"));
    QPushButton* reset = buttons->addButton(TableText(kStrLevelsReset), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("reset"));
    layout->addWidget(buttons);

    for (int k = 0; k < 3; ++k) {
      connect(boxes_[k], &QLineEdit::textEdited, this, [this, k](const QString& text) { Typed(k, text); });
      connect(boxes_[k], &QLineEdit::editingFinished, this, [this, k] { CheckBox(k); });
    }
    // A marker drag rewrites all three boxes from d_.values.
    graph_->changed = [this] { ShowValues(-1); };
    graph_->released = [this](int marker) {
      // The black marker focuses the black box, the white marker the white box, and the midpoint
      // the gamma box.
      int box = marker == kMarkerBlack ? kBoxBlack : marker == kMarkerWhite ? kBoxWhite : kBoxGamma;
      boxes_[box]->setFocus();
      boxes_[box]->selectAll();
    };
    connect(preview, &QPushButton::clicked, this, [this] {
      // Preview runs only when every box passes its check.
      if (CheckAll()) LevelsPreview(&d_);
    });
    connect(reset, &QPushButton::clicked, this, [this] {
      LevelsReset(&d_);
      ShowValues(-1);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ShowValues(-1);
  }

  // A failing box keeps the dialog open with its message; LevelsOK runs only after all three boxes
  // pass.
  void accept() override {
    if (!CheckAll()) return;
    LevelsOK(&d_);
    PlacedDialog::accept();
  }
  // LevelsCancel runs on every way out other than OK.
  void reject() override {
    LevelsCancel(&d_);
    PlacedDialog::reject();
  }

 private:
  // The value a box holds; false when there is no number in it.
  bool Read(int box, const QString& text, double* value) const {
    // The document's decimal separator is passed to the parser, the same separator FormatGamma
    // uses when it shows gamma.
    return ParseLevelsBox(box, text.toUtf8().constData(), DecimalSeparator(), value);
  }
  // Typing takes a value in range at once (the points kept apart).
  void Typed(int box, const QString& text) {
    double v;
    if (!Read(box, text, &v)) return;
    // The ranges are black 0 to 253, white 2 to 255 and gamma 0.10 to 9.99. Text out of range is
    // left alone until the box is left. For example, typing 300 into the white box applies 3 and
    // then 30 along the way, and stops applying at 300.
    bool inRange = box == kBoxGamma ? v >= 0.10 && v <= 9.99 : box == kBoxBlack ? v >= 0 && v <= 253 : v >= 2 && v <= 255;
    if (!inRange) return;
    CheckLevelsBox(&d_.values, box, v);
    // The box being typed in is not rewritten, so its text and cursor stay as typed.
    ShowValues(box);
  }
  // Leaving a box (and Preview, OK): a value out of range becomes the
  // nearest limit with its message, and the box keeps the focus.
  bool CheckBox(int box) {
    // After the leave check, every box, this one included, is redrawn from the values, so a
    // clamped value replaces what was typed.
    Status checked = LeaveLevelsBox(&d_.values, box, boxes_[box]->text().toUtf8().constData(), DecimalSeparator());
    ShowValues(-1);
    if (checked.ok()) return true;
    ShowStatus(checked);
    boxes_[box]->setFocus();
    boxes_[box]->selectAll();
    return false;
  }
  bool CheckAll() {
    // Checking stops at the first failing box, so only one message shows at a time.
    for (int k = 0; k < 3; ++k)
      if (!CheckBox(k)) return false;
    return true;
  }
  // Shows the values in the boxes (but the one being typed in) and the
  // markers.
  void ShowValues(int typing) {
    char gamma[32];
    FormatGamma(d_.values.gamma, DecimalSeparator(), gamma, sizeof gamma);
    const QString texts[3] = {QString::number(d_.values.black), QString::fromUtf8(gamma),
                              QString::number(d_.values.white)};
    for (int k = 0; k < 3; ++k)
      if (k != typing && boxes_[k]->text() != texts[k]) boxes_[k]->setText(texts[k]);
    graph_->update();
  }

  LevelsDialog d_;
  LevelsHistogram histogram_{};
  LevelsGraph* graph_;
  QLineEdit* boxes_[3];
};

}  // namespace

bool RunColorSetup(QWidget* parent) {
  ColorSetupWindow window(parent);
  return window.exec() == QDialog::Accepted;
}

bool RunLevels(QWidget* parent) {
  LevelsDialog d;
  // When opening fails, its status is shown and no window appears. The window works on a copy of
  // d.
  Status opened = OpenLevels(&d);
  if (!opened.ok()) {
    ShowStatus(opened);
    return false;
  }
  LevelsWindow window(parent, d);
  return window.exec() == QDialog::Accepted;
}
