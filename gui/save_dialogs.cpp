// Save Art As (with the EPS Format dialog) and Save Pixel Image As: file
// dialogs whose type list rewrites the name's extension at once, and which
// stay open once more when a name without a dot is confirmed (the type's
// extension is appended for the user to see).
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include <cstring>
#include <vector>

#include "core/records.h"
#include "gui/app.h"
#include "gui/dialogs/eps_format.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/pixel_writers.h"
#include "shell/document.h"

namespace {

struct SaveType {
  int label;        // string number of the type's text
  const char* ext;  // with its dot
};

QString WithExtension(const QString& name, const char* ext) {
  int slash = name.lastIndexOf(QLatin1Char('/'));
  int dot = name.lastIndexOf(QLatin1Char('.'));
  QString base = dot > slash ? name.left(dot) : name;
  return base + QString::fromUtf8(ext);
}

class TypedSaveDialog : public QFileDialog {
 public:
  // `start` is the proposed name: its folder, and its name with the initial
  // type's extension.
  TypedSaveDialog(QWidget* parent, const std::vector<SaveType>& types, int initial, const QString& start)
      : QFileDialog(parent), types_(types) {
    setObjectName(QStringLiteral("saveAs"));
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontUseNativeDialog, true);
    QStringList filters;
    for (const SaveType& t : types_) filters << QString::fromUtf8(LoadString(t.label));
    setNameFilters(filters);
    selectNameFilter(filters.value(initial));
    current_ = initial;
    QFileInfo info(start);
    if (!start.isEmpty()) setDirectory(info.absolutePath());
    selectFile(WithExtension(info.fileName(), types_[initial].ext));
    QObject::connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
      current_ = std::max(0, static_cast<int>(nameFilters().indexOf(filter)));
      if (QLineEdit* edit = NameEdit()) edit->setText(WithExtension(edit->text(), types_[current_].ext));
    });
  }

  int Current() const { return current_; }

  void accept() override {
    QLineEdit* edit = NameEdit();
    if (edit && !edit->text().isEmpty()) {
      // The file goes into an existing folder: a name typed with a folder
      // that is not there is refused here, before anything is written.
      QFileInfo typed(edit->text());
      QString folder = typed.isAbsolute() ? typed.absolutePath() : QFileInfo(directory(), edit->text()).absolutePath();
      if (!QFileInfo(folder).isDir()) {
        QByteArray name = folder.toUtf8();
        ShowWarning(kStrNoSuchFolder, FormatString(kStrNoSuchFolder, name.constData()).c_str());
        return;
      }
    }
    if (edit && !edit->text().isEmpty() && !QFileInfo(edit->text()).fileName().contains(QLatin1Char('.'))) {
      // The type's extension is added; the user confirms once more.
      edit->setText(edit->text() + QString::fromUtf8(types_[current_].ext));
      return;
    }
    if (edit && !edit->text().isEmpty()) {
      // The open image's own file is never replaced: the dialog says so and
      // stays open for another name.
      QFileInfo typed(edit->text());
      QString full = typed.isAbsolute() ? typed.absoluteFilePath() : QFileInfo(directory(), edit->text()).absoluteFilePath();
      if (RefuseInputAsOutput(full.toUtf8().constData())) return;
      // The name typed is the one taken: a file the list still shows
      // selected from an earlier name must not stand in for it.
      selectFile(full);
    }
    QFileDialog::accept();
  }

 private:
  QLineEdit* NameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

  std::vector<SaveType> types_;
  int current_ = 0;
};

}  // namespace

Status SaveArtAsDialog() {
  *gPrefsEdit = *gPrefs;
  std::vector<SaveType> types;
  for (const ArtSaveType& t : kArtSaveTypes) types.push_back({t.label, t.ext});
  int initial = ArtSaveTypeOf(*gPrefsEdit);
  QString start = QString::fromUtf8(gImage->docName);
  gDocument->Set(Flag::modalDialogUp);
  int result = 0;
  for (;;) {
    TypedSaveDialog dialog(Main(), types, initial, start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) break;
    QString path = dialog.selectedFiles().first();
    QByteArray name = path.toUtf8();
    // A name typed with the extension of a known type is saved in that type,
    // whatever type the list showed.
    int chosen = ArtSaveTypeOfName(name.constData());
    if (chosen < 0) chosen = dialog.Current();
    if (TakeArtSaveType(chosen, gPrefsEdit) && !ChooseEpsPreview(Main(), &gPrefsEdit->previewKind)) {
      // Cancel in the EPS Format dialog goes back to the file dialog.
      start = path;
      initial = chosen;
      continue;
    }
    if (!CopyName(gImage->docName, name.constData())) {
      ShowWarning(kStrNameTooLong);
      break;
    }
    *gPrefs = *gPrefsEdit;
    result = 1;
    break;
  }
  gDocument->Clear(Flag::modalDialogUp);
  if (result) {
    RefreshImageWindow();
    UpdateWindowTitle();
  }
  return result ? Done() : Cancelled();
}

Status SavePixelImageDialog(char* path) {
  *gPrefsEdit = *gPrefs;
  std::vector<SaveType> types = {{kStrTypeRanvelle, PixelTypeExtension(0)}, {kStrTypeTiff, PixelTypeExtension(1)}};
  gDocument->Set(Flag::modalDialogUp);
  char proposed[kNameBufferSize];
  if (!ProposePixelImageName(DefaultPixelType(), proposed)) CopyName(proposed, gImage->path);
  TypedSaveDialog dialog(Main(), types, DefaultPixelType(), QString::fromUtf8(proposed));
  bool ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  gDocument->Clear(Flag::modalDialogUp);
  if (!ok || !CopyName(path, dialog.selectedFiles().first().toUtf8().constData())) return Cancelled();
  // A name typed with the extension of a type is saved in that type,
  // whatever type the list showed, as in Save Art As: a ".tif" file that
  // holds a Ranvelle document would not open again.
  int chosen = dialog.Current();
  const QString ext = QStringLiteral(".") + QFileInfo(dialog.selectedFiles().first()).suffix().toLower();
  if (ext == QLatin1String(PixelTypeExtension(1)) || ext == QLatin1String(".tiff")) chosen = 1;
  if (ext == QLatin1String(PixelTypeExtension(0))) chosen = 0;
  gPrefsEdit->pixelWriterKind = PixelTypeFormat(chosen);
  *gPrefs = *gPrefsEdit;
  return Done();
}
