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

// The art formats in the order of the type list, with what each sets.
struct ArtType {
  SaveType type;
  int16_t format;   // output format
  bool preview;     // EPS with a preview
};
const ArtType kArtTypes[] = {
    {{kStrTypeVexmoor, ".qv"}, kFormatEps5, false},
    {{kStrTypeVexmoorEps, ".eps"}, kFormatEps5, true},
    {{kStrTypeMetafile, ".emf"}, kFormatMetafile, false},
    {{kStrTypeDxf, ".dxf"}, kFormatDxf, false},
#ifdef TESS_HAVE_SVG_PDF
    {{kStrTypeSvg, ".svg"}, kFormatSvg, false}, {{kStrTypePdf, ".pdf"}, kFormatPdf, false},
#endif
};
constexpr int kArtTypeCount = sizeof kArtTypes / sizeof kArtTypes[0];

QString WithExtension(const QString& name, const char* ext) {
  int slash = name.lastIndexOf(QLatin1Char('/'));
  int dot = name.lastIndexOf(QLatin1Char('.'));
  QString base = dot > slash ? name.left(dot) : name;
  return base + QString::fromUtf8(ext);
}

class TypedSaveDialog : public QFileDialog {
 public:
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
  for (const ArtType& t : kArtTypes) types.push_back(t.type);
  // The first type, EPS with a preview, the metafile, DXF, SVG or PDF by the
  // preferences.
  int initial = 0;
  for (int k = 0; k < kArtTypeCount; ++k)
    if (kArtTypes[k].format == gPrefsEdit->outputFormat && kArtTypes[k].format != kFormatEps5) initial = k;
  if (gPrefsEdit->outputFormat < kFormatMetafile && gPrefsEdit->previewKind != kPreviewNone) initial = 1;
  QString start = QString::fromUtf8(gImage->docName);
  gDocument->Set(Flag::modalDialogUp);
  int result = 0;
  for (;;) {
    TypedSaveDialog dialog(Main(), types, initial, start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) break;
    const ArtType& chosen = kArtTypes[dialog.Current()];
    QString path = dialog.selectedFiles().first();
    gPrefsEdit->outputFormat = chosen.format;
    if (chosen.format == kFormatEps5 && !chosen.preview) gPrefsEdit->previewKind = kPreviewNone;
    if (chosen.format == kFormatEps5 && chosen.preview && !IsTiffPreview(gPrefsEdit->previewKind))
      gPrefsEdit->previewKind = kPreviewHeaderOnly;
    if (chosen.format == kFormatEps5 && gPrefsEdit->previewKind != kPreviewNone && !ChooseEpsPreview(Main(), &gPrefsEdit->previewKind)) {
      // Cancel in the EPS Format dialog goes back to the file dialog.
      start = path;
      initial = dialog.Current();
      continue;
    }
    if (!CopyName(gImage->docName, path.toUtf8().constData())) {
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
  TypedSaveDialog dialog(Main(), types, DefaultPixelType(), QString::fromUtf8(gImage->path));
  bool ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  gDocument->Clear(Flag::modalDialogUp);
  if (!ok || !CopyName(path, dialog.selectedFiles().first().toUtf8().constData())) return Cancelled();
  gPrefsEdit->pixelWriterKind = PixelTypeFormat(dialog.Current());
  *gPrefs = *gPrefsEdit;
  return Done();
}
