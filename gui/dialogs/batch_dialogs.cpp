// The batch windows over the batch model: Batch Select (the source browser
// on the left, the batch list on the right), the format and destination
// dialogs, and the Prompt for an art file that exists already.
#include "gui/dialogs/batch_dialogs.h"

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
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "core/records.h"
#include "gui/dialogs/dialog_common.h"
#include "gui/dialogs/eps_format.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/batch.h"
#include "shell/option_dialogs.h"

namespace {

// Position indices of these windows.
constexpr int kPlacePrompt = 5;
constexpr int kPlaceSaveBatchFormat = 12;
constexpr int kPlaceBatchDestination = 20;
constexpr int kPlaceBatchSelect = 21;

// The window the batch's windows are parented to while File > Batch Select
// runs.
QPointer<QWidget> gBatchParent;

// Goes through c_str(), so the text stops at the first NUL byte of s, if there is one.
QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// The Format: box, showing the working copy's format.
QComboBox* FormatBox(QWidget* parent) {
  // Rows are added in format order, 0 to kBatchFormatCount - 1, so a row number is the format
  // index that BatchFormatIndex gives and SetBatchFormat takes.
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("batchFormat"));
  for (int k = 0; k < kBatchFormatCount; ++k) box->addItem(TableText(BatchFormatLabel(k)));
  box->setCurrentIndex(BatchFormatIndex());
  return box;
}

// Takes the format box's entry into the working copy; an EPS with a
// preview is confirmed in the EPS Format dialog first. False when that
// dialog was cancelled (the format dialog stays open).
bool TakeFormat(QWidget* dialog, const QComboBox* box) {
  // The EPS Format dialog is asked only when SetBatchFormat returns true; a false return makes the
  // result true at once. ChooseEpsPreview is handed the working copy's previewKind, and the caller
  // commits that working copy only after its own OK.
  return !SetBatchFormat(box->currentIndex()) || ChooseEpsPreview(dialog, &gPrefsEdit->previewKind);
}

// The Batch Select window: its lists are refilled from the model after
// every change.
class BatchSelectWindow : public PlacedDialog {
 public:
  // RunBatchSelect starts the preferences' working copy before this window is built. The source
  // and batch lists are never edited row by row: each change in the model is followed by
  // RefreshSource or RefreshBatch, which rebuild the whole list from it.
  explicit BatchSelectWindow(QWidget* parent) : PlacedDialog(parent, "batchSelect", kPlaceBatchSelect) {
    setWindowTitle(TableText(kStrBatchSelectTitle));
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;

    // Left: the files to select.
    auto* left = new QGroupBox(TableText(kStrFilesToSelect), this);
    auto* leftLayout = new QVBoxLayout(left);
    types_ = new QComboBox(left);
    types_->setObjectName(QStringLiteral("batchTypes"));
    for (int t = 0; t < kBatchTypeCount; ++t) types_->addItem(QString::fromUtf8(BatchTypePattern(t)));
    // The index is set before currentIndexChanged is connected below, so the first choice neither
    // calls SetBatchSourceType nor refills the list a second time.
    types_->setCurrentIndex(BatchSourceType());
    leftLayout->addWidget(types_);
    leftLayout->addWidget(new QLabel(TableText(kStrSourcePath), left));
    sourcePath_ = PathLabel(left, "sourcePath");
    leftLayout->addWidget(sourcePath_);
    source_ = List(left, "sourceList");
    leftLayout->addWidget(source_, 1);
    auto* leftButtons = new QHBoxLayout;
    QPushButton* selectFiles = NamedButton(kStrBatchSelectAllFiles, "selectAllFiles", left);
    // Kept as a member because the selection handler and RefreshSource enable and disable it.
    copy_ = NamedButton(kStrBatchCopy, "copyButton", left);
    leftButtons->addWidget(selectFiles);
    leftButtons->addWidget(copy_);
    leftLayout->addLayout(leftButtons);
    groups->addWidget(left, 1);

    // Right: the files to process.
    auto* right = new QGroupBox(TableText(kStrFilesToProcess), this);
    auto* rightLayout = new QVBoxLayout(right);
    caption_ = new QLabel(right);
    caption_->setObjectName(QStringLiteral("batchCaption"));
    rightLayout->addWidget(caption_);
    rightLayout->addWidget(new QLabel(TableText(kStrItemPath), right));
    itemPath_ = PathLabel(right, "itemPath");
    rightLayout->addWidget(itemPath_);
    batch_ = List(right, "batchList");
    rightLayout->addWidget(batch_, 1);
    auto* rightButtons = new QHBoxLayout;
    QPushButton* remove = NamedButton(kStrBatchRemove, "removeButton", right);
    QPushButton* selectItems = NamedButton(kStrBatchSelectAllItems, "selectAllItems", right);
    QPushButton* clear = NamedButton(kStrBatchClear, "clearButton", right);
    rightButtons->addWidget(remove);
    rightButtons->addWidget(selectItems);
    rightButtons->addWidget(clear);
    rightLayout->addLayout(rightButtons);
    groups->addWidget(right, 1);
    layout->addLayout(groups, 1);

    // There is one check box per entry of kBatchSelectBoxes, and each click writes through
    // SetPrefBox at once. The lambda keeps a reference to the table entry itself, so that entry
    // has to outlive the window.
    for (const PrefCheckBox& box : kBatchSelectBoxes) {
      auto* check = new QCheckBox(TableText(box.label), this);
      check->setChecked(PrefBoxChecked(box));
      connect(check, &QCheckBox::clicked, this, [&box](bool on) { SetPrefBox(box, on); });
      layout->addWidget(check);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* begin = buttons->addButton(TableText(kStrBeginProcessing), QDialogButtonBox::AcceptRole);
    begin->setObjectName(QStringLiteral("beginButton"));
    buttons->addButton(QDialogButtonBox::Cancel);
    // Help is not auto-default, so giving it the focus does not make it the button Enter presses.
    QPushButton* help = buttons->addButton(TableText(kStrHelpButton), QDialogButtonBox::HelpRole);
    help->setAutoDefault(false);
    layout->addWidget(buttons);

    // A new file type is stored in the model first, and then the source list is refilled from it.
    connect(types_, &QComboBox::currentIndexChanged, this, [this](int type) {
      SetBatchSourceType(type);
      RefreshSource();
    });
    // Copy is enabled only while the selection holds at least one line that is not a folder line.
    connect(source_, &QListWidget::itemSelectionChanged, this, [this] { copy_->setEnabled(HasSourceFiles()); });
    // When OpenBatchSourceLine refuses the line, nothing is refilled. A folder line changes the
    // source folder, so the source list is rebuilt; any other line changes only the batch list.
    connect(source_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
      if (!OpenBatchSourceLine(item->text().toStdString())) return;
      if (IsBatchFolderLine(item->text().toStdString())) RefreshSource();
      else RefreshBatch();
    });
    // This button selects every file line and deselects every folder line, which leaves folders
    // out of what Copy takes.
    connect(selectFiles, &QPushButton::clicked, this, [this] {
      for (int i = 0; i < source_->count(); ++i)
        source_->item(i)->setSelected(!IsBatchFolderLine(source_->item(i)->text().toStdString()));
    });
    // Lines go to CopyBatchLines in list order. The selection is then cleared and the batch list
    // is rebuilt from the model.
    connect(copy_, &QPushButton::clicked, this, [this] {
      std::vector<std::string> lines;
      for (int i = 0; i < source_->count(); ++i)
        if (source_->item(i)->isSelected()) lines.push_back(source_->item(i)->text().toStdString());
      CopyBatchLines(lines);
      source_->clearSelection();
      RefreshBatch();
    });
    // The item path depends both on the current row and on whether that row is selected, so either
    // change redraws it.
    connect(batch_, &QListWidget::currentRowChanged, this, [this](int) { ShowItemPath(); });
    connect(batch_, &QListWidget::itemSelectionChanged, this, [this] { ShowItemPath(); });
    // Selected rows are gathered in ascending order. They are valid model indices because
    // RefreshBatch adds one row per BatchEntryAt index.
    connect(remove, &QPushButton::clicked, this, [this] {
      std::vector<int> rows;
      for (int i = 0; i < batch_->count(); ++i)
        if (batch_->item(i)->isSelected()) rows.push_back(i);
      RemoveBatchEntries(rows);
      RefreshBatch();
    });
    connect(selectItems, &QPushButton::clicked, batch_, &QListWidget::selectAll);
    connect(clear, &QPushButton::clicked, this, [this] {
      ClearBatchList();
      RefreshBatch();
    });
    // Begin is wired here rather than through the button box's accepted signal. The window closes
    // only when BeginBatchProcessing returns true and otherwise stays open.
    connect(begin, &QPushButton::clicked, this, [this] {
      if (BeginBatchProcessing()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { AskHelpOf(this); });

    // Both lists are filled before the first show; 680 by 460 is only the starting size.
    RefreshSource();
    RefreshBatch();
    resize(680, 460);
  }

 private:
  // The 200-pixel minimum matches the lower bound that ShowPath elides to.
  static QLabel* PathLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(200);
    return label;
  }
  static QListWidget* List(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
  }
  // Shows a folder in its label, its start cut off when the label is too
  // narrow (the full name is the tip).
  static void ShowPath(QLabel* label, const QString& path) {
    label->setToolTip(path);
    // Before layout, the label's width can still be small, so at least 200 pixels are used. A path
    // that is too wide loses its start and shows an ellipsis in front of its last folders.
    label->setText(label->fontMetrics().elidedText(path, Qt::ElideLeft, std::max(label->width(), 200)));
  }

  bool HasSourceFiles() const {
    for (QListWidgetItem* item : source_->selectedItems())
      if (!IsBatchFolderLine(item->text().toStdString())) return true;
    return false;
  }
  // The rebuilt list starts with nothing selected, so Copy starts disabled.
  void RefreshSource() {
    ShowPath(sourcePath_, QString::fromUtf8(BatchSourceFolder()));
    source_->clear();
    for (const std::string& line : BatchSourceLines()) source_->addItem(FromUtf8(line));
    copy_->setEnabled(false);
  }
  // Row i shows the name of BatchEntryAt(i), which keeps list rows and model indices equal for
  // Remove and ShowItemPath.
  void RefreshBatch() {
    caption_->setText(FromUtf8(BatchCountCaption()));
    batch_->clear();
    for (int i = 0; i < BatchCount(); ++i) batch_->addItem(QString::fromUtf8(BatchEntryAt(i)->name));
    ShowItemPath();
  }
  void ShowItemPath() {
    // The folder shows only when the current row has an entry and is also selected. A current row
    // that has been deselected, for example by a Ctrl-click, blanks the path.
    const BatchEntry* entry = BatchEntryAt(batch_->currentRow());
    if (entry && !batch_->currentItem()->isSelected()) entry = nullptr;
    ShowPath(itemPath_, entry ? QString::fromUtf8(entry->folder) : QString());
  }

  QComboBox* types_;
  QLabel* sourcePath_;
  QListWidget* source_;
  QPushButton* copy_;
  QLabel* caption_;
  QLabel* itemPath_;
  QListWidget* batch_;
};

// The Save Batch Format dialog: the Format box alone (the art goes beside
// each image).
int RunSaveBatchFormat(QWidget* parent) {
  // The dialog lives on the stack and is modal. The layout and the widgets it parents are deleted
  // with it when this function returns.
  PlacedDialog dialog(parent, "saveBatchFormat", kPlaceSaveBatchFormat);
  dialog.setWindowTitle(TableText(kStrSaveBatchFormatTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  QComboBox* box = FormatBox(&dialog);
  auto* label = new QLabel(TableText(kStrBatchFormat), &dialog);
  label->setBuddy(box);
  form->addRow(label, box);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QPushButton* help = buttons->addButton(TableText(kStrHelpButton), QDialogButtonBox::HelpRole);
  // OK closes the dialog only when TakeFormat succeeds; cancelling the EPS Format dialog leaves
  // this dialog open.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, box] {
    if (TakeFormat(&dialog, box)) dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(help, &QPushButton::clicked, &dialog, [&dialog] { AskHelpOf(&dialog); });
  layout->addWidget(buttons);
  dialog.setMinimumWidth(320);
  // Cancel returns 0 without CommitPrefsEdit, so a format that TakeFormat already wrote into the
  // working copy is not committed here.
  if (dialog.exec() != QDialog::Accepted) return 0;
  CommitPrefsEdit();
  return 1;
}

// The Batch Destination dialog: a file dialog over folders whose Continue
// takes the folder it shows (its name box is hidden and holds a stand-in
// name, so a folder chosen in the list is entered rather than taken), with
// the Format box below. Continue goes through the EPS Format dialog for an
// EPS with a preview; its Cancel keeps this dialog open.
class BatchDestinationWindow : public QFileDialog {
 public:
  // This name is kept selected in the hidden name box. It is put back after each folder change and
  // whenever the box is empty when Continue is pressed.
  static constexpr char kStandIn[] = "batch output";

  explicit BatchDestinationWindow(QWidget* parent) : QFileDialog(parent, TableText(kStrBatchDestination)) {
    setObjectName(QStringLiteral("batchDestination"));
    // The Qt widget dialog is required because the code below finds its name box by object name
    // and adds rows to its grid layout; a native dialog has neither.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    // With AnyFile, a name that does not exist is accepted, so the name kept in the box does not
    // block Continue.
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(TableText(kStrAllFiles) + QStringLiteral(" (*)"));
    setLabelText(QFileDialog::Accept, TableText(kStrContinue));
    QString start = QString::fromUtf8(BatchDestinationStart());
    // Falls back to the process's current folder when the stored start is not an existing folder,
    // including when it is empty.
    setDirectory(QFileInfo(start).isDir() ? start : QDir::currentPath());
    selectFile(QLatin1String(kStandIn));
    for (const char* name : {"fileNameEdit", "fileNameLabel"})
      if (QWidget* w = findChild<QWidget*>(QLatin1String(name))) w->hide();
    // After a folder is entered, the kept name is selected again so the name box holds it in the
    // new folder.
    connect(this, &QFileDialog::directoryEntered, this, [this] { selectFile(QLatin1String(kStandIn)); });
    format_ = FormatBox(this);
    auto* label = new QLabel(TableText(kStrBatchFormat), this);
    label->setBuddy(format_);
    auto* help = NamedButton(kStrHelpButton, "helpButton", this);
    connect(help, &QPushButton::clicked, this, [this] { AskHelpOf(this); });
    // The Qt widget dialog lays itself out in a grid. The Format label and box go on a new last
    // row, with Help in the grid's last column.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      int row = grid->rowCount();
      grid->addWidget(label, row, 0);
      grid->addWidget(format_, row, 1);
      grid->addWidget(help, row, grid->columnCount() - 1);
    }
  }

  // The folder shown when Continue was pressed.
  QString Folder() const {
    // selectedFiles gives the kept name as a full path inside the folder shown, and its
    // absolutePath is that folder. For example, /data/out/ followed by kStandIn gives /data/out.
    QStringList files = selectedFiles();
    return files.isEmpty() ? directory().absolutePath() : QFileInfo(files.first()).absolutePath();
  }

 protected:
  // The window is placed on its first show only, so a later show keeps wherever the user has moved
  // it.
  void showEvent(QShowEvent* e) override {
    if (!placed_) {
      placed_ = true;
      PlaceDialog(this, kPlaceBatchDestination);
    }
    QFileDialog::showEvent(e);
  }
  // An empty name box gets the kept name back before the base accept, so Continue still ends with
  // the folder shown.
  void accept() override {
    // Continue with an empty name box takes the folder shown as well.
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); edit && edit->text().isEmpty())
      edit->setText(QLatin1String(kStandIn));
    QFileDialog::accept();
  }
  // Called once the file dialog has taken Continue (a folder typed or
  // chosen was entered instead).
  void done(int result) override {
    // Returning without calling the base done keeps the dialog open when the EPS Format dialog is
    // cancelled. Cancel, and an accepted Continue whose format was taken, close it.
    if (result == QDialog::Accepted && !TakeFormat(this, format_)) return;
    QFileDialog::done(result);
  }

 private:
  QComboBox* format_;
  bool placed_ = false;
};

int RunBatchDestinationDialog(QWidget* parent) {
  // dialog.Folder() is read after exec and converted to native separators and UTF-8 for the model.
  BatchDestinationWindow dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return 0;
  // When the model refuses the folder, its message is shown and 0 is returned without committing
  // the working copy.
  if (Status set = SetBatchDestination(QDir::toNativeSeparators(dialog.Folder()).toUtf8().constData()); !set.ok()) {
    ShowWarning(set.message);
    return 0;
  }
  CommitPrefsEdit();
  return 1;
}

// The hooks parent their windows to gBatchParent, which is set only while RunBatchCommand runs.
// Being a QPointer, it reads null if that window is destroyed in the meantime.
int SelectHook() { return RunBatchSelect(gBatchParent); }
int DestinationHook() { return RunBatchDestination(gBatchParent); }
int ExistingFileHook(const char* output) { return AskExistingArtFile(gBatchParent, output); }

}  // namespace

// Starts the working copy of the preferences before the window is built. Returns 1 only when Begin
// Processing closed the window.
int RunBatchSelect(QWidget* parent) {
  BeginPrefsEdit();
  BatchSelectWindow dialog(parent);
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int RunBatchDestination(QWidget* parent) {
  // Starts a fresh working copy, then chooses the window from the committed preferences. With
  // batchToSourceFolder set, only the format is asked; otherwise the destination folder and the
  // format are.
  BeginPrefsEdit();
  return (gPrefs->flags0 & PrefFlag::batchToSourceFolder) ? RunSaveBatchFormat(parent)
                                                          : RunBatchDestinationDialog(parent);
}

int AskExistingArtFile(QWidget* parent, const char* output) {
  PlacedDialog dialog(parent, "batchPrompt", kPlacePrompt);
  dialog.setWindowTitle(TableText(kStrAppTitle));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(TableText(kStrFileAlreadyExists), &dialog));
  auto* name = new QLabel(QString::fromUtf8(output), &dialog);
  name->setObjectName(QStringLiteral("existingName"));
  name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(name);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  int answer = kAnswerCancel;  // also when the window is closed
  // Each button stores its answer and accepts: Overwrite gives kAnswerYes, Skip kAnswerNo and
  // Cancel kAnswerCancel. The exec result itself is ignored.
  struct Choice {
    int label;
    const char* name;
    int answer;
  } const choices[] = {{kStrOverwrite, "overwrite", kAnswerYes},
                       {kStrCancel, "cancel", kAnswerCancel},
                       {kStrSkip, "skip", kAnswerNo}};
  for (const Choice& c : choices) {
    QPushButton* button = NamedButton(c.label, c.name, &dialog);
    // answer is captured by reference, which holds because exec runs the dialog to its end before
    // this function returns.
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &answer, c] {
      answer = c.answer;
      dialog.accept();
    });
    // Cancel is the default button, so pressing Enter does not overwrite the file.
    if (c.answer == kAnswerCancel) button->setDefault(true);
    row->addWidget(button);
  }
  layout->addSpacing(6);
  layout->addLayout(row);
  dialog.setMinimumWidth(380);
  dialog.exec();
  return answer;
}

// The parent is kept only for this one run of RunBatch, which shows its windows through the hooks.
// Afterwards, the hooks' windows get no parent.
void RunBatchCommand(QWidget* parent) {
  gBatchParent = parent;
  RunBatch();
  gBatchParent = nullptr;
}

void InstallBatchDialogHooks() {
  // Points the batch model's hooks at the functions above, each of which passes gBatchParent as
  // the parent.
  gBatchHooks.selectDialog = SelectHook;
  gBatchHooks.destinationDialog = DestinationHook;
  gBatchHooks.existingFile = ExistingFileHook;
}
