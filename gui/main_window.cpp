// The main window: its menus built from the command table, the key filter
// (the key bits and the accelerators), the dispatch of every command, the
// orderly quit and the window's place kept in the preferences.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <cstring>

#include "art/pathstore.h"
#include "art/render.h"
#include "core/records.h"
#include "engine/conversion.h"
#include "gui/app.h"
#include "gui/clipboard.h"
#include "gui/icons.h"
#include "gui/image_window.h"
#include "platform/platform.h"
#include "platform/qt_backend.h"
#include "platform/string_ids.h"
#include "raster/pixel_writers.h"
#include "raster/sample_store.h"
#include "shell/acquire.h"
#include "shell/batch.h"
#include "shell/commands.h"
#include "shell/pixel_selection.h"
#include "shell/document.h"
#include "shell/editing.h"
#include "shell/flow.h"
#include "shell/prefs.h"
#include "shell/tools.h"
#include "shell/view.h"

#include "gui/dialogs/dialog_common.h"
#include "gui/dialogs/dialogs.h"

namespace {

// The commands whose work is a dialog window of its own.
bool IsDialogCommand(int c) {
  switch (c) {
    case kCmdBatchSelect:
    case kCmdGeneralPrefs:
    case kCmdPlugins:
    case kCmdScratchDisk:
    case kCmdAdjustLevels:
    case kCmdSettings:
    case kCmdConversionSetup:
    case kCmdColorSetup:
    case kCmdCustomColor: return true;
    default: return false;
  }
}

MenuContext Context() {
  MenuContext c;
  c.infoOpen = gDocument->infoWindow != nullptr;
  c.clipboardHasMetafile = ClipboardOffersPicture();
  return c;
}

// Sets the held-key bits of the document record to what the keyboard holds
// now. A key released while a menu or another program had the keyboard (Alt
// of Alt+V, Ctrl of a shortcut that opened a dialog) never reaches the key
// filter, so the bits are read afresh whenever our windows get the keyboard
// back. Space cannot be asked for; it counts as released.
void SyncHeldKeys() {
  Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  bool changed = false;
  auto put = [&](DocFlag bit, bool down) {
    if (gDocument->Test(bit) == down) return;
    gDocument->Put(bit, down);
    changed = true;
  };
  put(Flag::ctrlDown, (held & Qt::ControlModifier) != 0);
  put(Flag::shiftDown, (held & Qt::ShiftModifier) != 0);
  put(Flag::altDown, (held & Qt::AltModifier) != 0);
  put(Flag::spaceDown, false);
  if (changed) RefreshToolbox();
}

// The key filter: keeps the key bits of the document record and turns
// accelerator keys into commands while the main window or one of its
// palettes is active (never inside a dialog).
class KeyFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::WindowActivate && watched == Main()) SyncHeldKeys();
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease && e->type() != QEvent::ShortcutOverride)
      return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !Main() || QApplication::activeModalWidget()) return false;
    QWidget* top = w->window();
    bool ours = top == Main() || (top->parentWidget() && top->parentWidget()->window() == Main() &&
                                  (top->windowFlags() & Qt::Tool) == Qt::Tool);
    if (!ours || qobject_cast<QMenu*>(top)) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (e->type() == QEvent::ShortcutOverride) return false;
    bool down = e->type() == QEvent::KeyPress;
    if (k->isAutoRepeat() && !down) return false;
    DocFlag bit{0, 0};
    switch (k->key()) {
      case Qt::Key_Control: bit = Flag::ctrlDown; break;
      case Qt::Key_Shift: bit = Flag::shiftDown; break;
      case Qt::Key_Space: bit = Flag::spaceDown; break;
      case Qt::Key_Alt: bit = Flag::altDown; break;
      default: break;
    }
    if (bit.mask) {
      if (gDocument->Test(bit) != down) {
        gDocument->Put(bit, down);
        RefreshToolbox();
      }
      // Alt alone never opens the menu bar; Space never presses a button.
      return true;
    }
    if (!down) return false;
    int command = 0;
    if (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Clear) {
      command = kCmdClear;
    } else if (k->key() == Qt::Key_F1) {
      OpenHelp(QStringLiteral("index"));
      return true;
    } else {
      bool ctrl = (k->modifiers() & Qt::ControlModifier) != 0;
      int ch = 0;
      if (k->key() == Qt::Key_Tab) ch = 9;
      else if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) ch = 13;
      else if (ctrl && k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z) ch = k->key() - Qt::Key_A + 1;
      // Digits, = and - by their keys: under X, Ctrl turns their text into
      // control characters (Ctrl+3 is Escape, Ctrl+8 Delete).
      else if (ctrl && k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9) ch = '0' + (k->key() - Qt::Key_0);
      else if (ctrl && (k->key() == Qt::Key_Equal || k->key() == Qt::Key_Plus)) ch = '=';
      else if (ctrl && k->key() == Qt::Key_Minus) ch = '-';
      else if (ctrl && !k->text().isEmpty()) ch = k->text().at(0).unicode();
      command = AcceleratorCommand(ch, ctrl, (k->modifiers() & Qt::ShiftModifier) != 0);
    }
    if (!command) return false;
    if (CommandEnabled(command)) DispatchCommand(command);
    return true;
  }
};

QMdiSubWindow* SubWindow() {
  auto* image = static_cast<ImageWindow*>(gDocument->imageWindow);
  return image ? qobject_cast<QMdiSubWindow*>(image->parentWidget()) : nullptr;
}

// Fits the image window around the image at the display scale.
void FitImageWindow() {
  QMdiSubWindow* sub = SubWindow();
  auto* image = static_cast<ImageWindow*>(gDocument->imageWindow);
  if (!sub || !Main()) return;
  QRect g = sub->geometry();
  int frameW = g.width() - image->viewport()->width();
  int frameH = g.height() - image->viewport()->height() - kHeaderBand - kStatusLine - 1;
  QSize main = Main()->area()->viewport()->size();
  WinRect r = FitImageWindowRect({g.left(), g.top(), g.right() + 1, g.bottom() + 1}, frameW, frameH, main.width(),
                                 main.height());
  sub->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  image->UpdateScrollBars();
  image->RefreshAll();
  UpdateWindowTitle();
}

void Convert(bool edgeOnly) {
  if (!gDocument->imageWindow || gDocument->Test(Flag::busy)) return;
  // Converting again replaces the art, shown or hidden: only when the user
  // says so.
  if (DocumentHasArt() && AskQuestion(kStrConvertAgain) != kAnswerYes) return;
  if (AutoColorsExceedList() && AskOKCancel(kStrAutoColorsExceedList) != kAnswerOK) return;
  if (auto* image = static_cast<ImageWindow*>(gDocument->imageWindow)) image->RefreshAll();
  ConvertDocument(edgeOnly);
  if (Main()) Main()->RefreshMenus();
}

void SetViewMode(int mode) {
  if (!gDocument->imageWindow || gDocument->viewMode == mode) return;
  gDocument->viewMode = static_cast<int16_t>(mode);
  RefreshImageWindow();
}

void ZoomCommand(double factor) {
  auto* image = static_cast<ImageWindow*>(gDocument->imageWindow);
  if (!image) return;
  gDocument->Clear(Flag::redrawPending);
  if (image->ZoomAbout(factor, image->ClientWidth() / 2, image->ClientHeight() / 2)) FitImageWindow();
}

}  // namespace

void SetDisplayScale(int32_t zoom, bool fitWindow) {
  auto* image = static_cast<ImageWindow*>(gDocument->imageWindow);
  if (!image) return;
  gImage->zoomX = gImage->zoomY = std::max<int32_t>(zoom, 1);
  image->UpdateScrollBars();
  image->RefreshAll();
  UpdateWindowTitle();
  if (fitWindow) FitImageWindow();
}

MainWindow* Main() { return static_cast<MainWindow*>(gDocument->mainWindow); }

MainWindow::MainWindow() {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QString::fromUtf8(LoadString(kStrAppTitle)));
  setWindowIcon(ProgramIcon());
  area_ = new QMdiArea(this);
  area_->setBackground(QBrush(Qt::white));
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setCentralWidget(area_);
  setAcceptDrops(true);
  for (int menu : kTopMenus) {
    QMenu* m = menuBar()->addMenu(QString::fromUtf8(MenuTitle(menu)));
    BuildMenu(m, menu);
  }
  static KeyFilter* filter = [] {
    auto* f = new KeyFilter;
    f->setParent(qApp);
    qApp->installEventFilter(f);
    return f;
  }();
  (void)filter;
  gDocument->mainWindow = this;
}

MainWindow::~MainWindow() {
  if (gDocument->mainWindow == this) gDocument->mainWindow = nullptr;
}

ImageWindow* MainWindow::image() const { return static_cast<ImageWindow*>(gDocument->imageWindow); }

void MainWindow::BuildMenu(QMenu* menu, int number) {
  menu->setObjectName(QStringLiteral("menu%1").arg(number));
  int count = 0;
  const MenuItemDef* items = MenuItems(number, &count);
  for (int i = 0; i < count; ++i) {
    const MenuItemDef& item = items[i];
    if (!item.text) {
      menu->addSeparator();
      continue;
    }
    QString text = QString::fromUtf8(item.text);
    if (item.submenu) {
      QMenu* sub = menu->addMenu(text);
      BuildMenu(sub, item.submenu);
      continue;
    }
    if (item.shortcut[0]) text += QLatin1Char('\t') + QString::fromUtf8(item.shortcut);
    QAction* a = menu->addAction(text);
    a->setData(item.command);
    if (number == kMenuView && item.command >= kCmdPreview && item.command <= kCmdPreviewSelection)
      a->setCheckable(true);
    QObject::connect(a, &QAction::triggered, this, [command = item.command] { DispatchCommand(command); });
  }
  // File > Acquire: one item per entry of the plug-ins found at start-up.
  for (int i = 1; number == kMenuAcquire && i <= gDocument->acquireCount; ++i) {
    QAction* a = menu->addAction(QString::fromUtf8(AcquireEntry(i)->text));
    int command = kCmdAcquireFirst + i - 1;
    a->setData(command);
    QObject::connect(a, &QAction::triggered, this, [command] { DispatchCommand(command); });
  }
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { UpdateMenus(menu); });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [] { SyncHeldKeys(); });
}

void MainWindow::RefreshMenus() {
  // The top-level menus grey as a whole while long work runs.
  bool greyed = MenusGreyed();
  for (QAction* a : menuBar()->actions()) a->setEnabled(!greyed);
}

void MainWindow::UpdateTitle() {
  QString title = QString::fromUtf8(LoadString(kStrAppTitle));
  if (gDocument->imageWindow) title += QStringLiteral(" - ") + QString::fromUtf8(WindowTitle());
  setWindowTitle(title);
}

bool MainWindow::OpenFile(const QString& path) {
  if (gDocument->Test(Flag::busy)) return false;
  // Only ask here: the open closes the current document itself, and only
  // once the new file could be opened.
  if (gDocument->imageWindow && !AskCloseDocument().ok()) return false;
  Status opened = OpenImageFile(path.toUtf8().constData(), nullptr);
  if (opened.message == kStrNameTooLong) ShowStatus(opened);
  bool ok = opened.ok();
  RefreshMenus();
  UpdateTitle();
  RefreshInfoPalette();
  return ok;
}

bool MainWindow::QuitApplication() {
  if (!AskCloseDocument().ok()) return false;
  AskClipboardSave(this);
  // The palettes' state, then the window's place, into the preferences.
  bool info = gDocument->infoWindow != nullptr;
  bool toolbox = gDocument->Test(Flag::toolboxVisible);
  for (PrefsRecord* p : {gPrefs, gPrefsEdit}) {
    p->flags0 = info ? (p->flags0 | PrefFlag::infoPaletteOpen) : (p->flags0 & ~PrefFlag::infoPaletteOpen);
    p->flags1 = toolbox ? (p->flags1 & ~PrefFlag::toolboxHidden) : (p->flags1 | PrefFlag::toolboxHidden);
    p->flags1 &= static_cast<uint8_t>(~PrefFlag::paintStyleOpen);
    QRect g = isMaximized() ? normalGeometry() : geometry();
    p->mainWindow[0] = g.left();
    p->mainWindow[1] = g.top();
    p->mainWindow[2] = g.width();
    p->mainWindow[3] = g.height();
    p->mainShowState = isMaximized() ? 3 : 1;
  }
  CloseInfoPalette();
  ShowToolbox(false);
  CloseDocument();
  SavePreferences();
  ClearBatchList();
  CloseHelp();
  quitting_ = true;
  close();
  return true;
}

bool MainWindow::MayEndSession() {
  bool may = AskCloseDocument().ok();
  RefreshMenus();
  UpdateTitle();
  return may;
}

void MainWindow::PlaceFromPreferences() {
  // The record is packed: its values are read one by one.
  const int32_t r[4] = {gPrefs->mainWindow[0], gPrefs->mainWindow[1], gPrefs->mainWindow[2], gPrefs->mainWindow[3]};
  // A stored place is used only when the window can be seen and grabbed
  // there on the screens of this run, and has a sensible size.
  std::vector<ScreenGeometry> screens = DesktopScreens(this);
  bool saved = (gPrefs->flags1 & PrefFlag::savePositions) &&
               UsableWindowPlace(r[0], r[1], r[2], r[3], screens.data(), static_cast<int>(screens.size()));
  if (!saved) {
    resize(1024, 768);
    showMaximized();
    return;
  }
  setGeometry(r[0], r[1], r[2], r[3]);
  if (gPrefs->mainShowState == 3) showMaximized();
  else showNormal();
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (quitting_) {
    e->accept();
    return;
  }
  e->ignore();
  // While an open or a conversion runs, closing only asks it to stop.
  if (gDocument->Test(Flag::busy)) {
    gUserAbort = 1;
    return;
  }
  QuitApplication();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls() || DropOffersPicture(e->mimeData(), e->source() != nullptr)) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  if (urls.isEmpty() && DropOffersPicture(e->mimeData(), e->source() != nullptr)) {
    // Picture data opens as a new image once the drop has finished.
    QByteArray bytes = PictureBytes(e->mimeData());
    e->acceptProposedAction();
    QMetaObject::invokeMethod(this, [bytes] { OpenDroppedPicture(bytes); }, Qt::QueuedConnection);
    return;
  }
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  QString path = urls.first().toLocalFile();
  e->acceptProposedAction();
  // Opened once the drop has finished, as between messages.
  QMetaObject::invokeMethod(this, [this, path] { OpenFile(path); }, Qt::QueuedConnection);
}

bool CommandEnabled(int command) {
  MenuItemState s = CommandState(command, Context());
  if (!s.enabled) return false;
  if (IsDialogCommand(command)) return DialogCommandEnabled(command);
  return true;
}

void UpdateMenus(QMenu* menu) {
  MenuContext context = Context();
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (QMenu* sub = a->menu()) {
      // A submenu is enabled while any of its items is.
      bool any = false;
      for (QAction* s : sub->actions())
        if (!s->isSeparator() && CommandEnabled(s->data().toInt())) any = true;
      a->setEnabled(any || (sub->objectName() == QStringLiteral("menu100") && !sub->actions().isEmpty() &&
                            CommandEnabled(kCmdAcquireFirst)));
      continue;
    }
    int command = a->data().toInt();
    MenuItemState s = CommandState(command, context);
    a->setEnabled(CommandEnabled(command));
    if (a->isCheckable()) a->setChecked(s.checked);
    if (s.text) {
      QString text = QString::fromUtf8(s.text);
      QString label = a->text();
      int tab = label.indexOf(QLatin1Char('\t'));
      if (tab >= 0) text += label.mid(tab);
      a->setText(text);
    }
  }
}

void DispatchCommand(int command) {
  // Every command starts with no key held; the toolbox and the status line
  // show the chosen tool again.
  bool held = false;
  for (DocFlag bit : {Flag::ctrlDown, Flag::shiftDown, Flag::spaceDown, Flag::altDown}) {
    held = held || gDocument->Test(bit);
    gDocument->Clear(bit);
  }
  if (held) RefreshToolbox();
  MainWindow* main = Main();
  if (IsDialogCommand(command)) {
    if (RunDialogCommand(command, main)) {
      RefreshImageWindow();
      RefreshInfoPalette();
      RefreshToolbox();
    }
    if (main) main->RefreshMenus();
    // The art the dialog covered is drawn to its end.
    if (auto* image = static_cast<ImageWindow*>(gDocument->imageWindow)) image->ResumeRedraw();
    return;
  }
  auto* image = static_cast<ImageWindow*>(gDocument->imageWindow);
  switch (command) {
    case kCmdOpen: {
      char path[kNameBufferSize] = "";
      if (PickImageFile(path).ok() && main) main->OpenFile(QString::fromUtf8(path));
      break;
    }
    case kCmdClose:
      if (image) image->RefreshAll();
      CloseCommand();
      break;
    case kCmdSaveArt: SaveArtCommand(); break;
    case kCmdSaveArtAs: SaveArtAs(); break;
    case kCmdSavePixelImageAs: SavePixelImageAs(); break;
    case kCmdRevert: RevertDocument(); break;
    case kCmdConvert: Convert(false); break;
    case kCmdConvertSelectionEdge:
      gDocument->Set(Flag::convertEdgeOnly);
      Convert(true);
      break;
    case kCmdQuit:
      if (main) main->QuitApplication();
      return;
    case kCmdUndo:
      if (image && gDocument->undoKind != kUndoNone) image->RefreshAll();
      UndoCommand();
      break;
    case kCmdClear:
      if (gPathCount > 0 && gDocument->selectedPathCount > 0) DeleteSelectedPaths();
      else if (gPathCount == 0) PixelSelectionCommand(command);
      break;
    case kCmdFill:
      PixelSelectionCommand(command);
      break;
    case kCmdCut:
    case kCmdCopy: CopyArtToClipboard(command == kCmdCut); break;
    case kCmdPasteAsNew: PasteClipboardAsNew(); break;
    case kCmdSelectAll:
    case kCmdSelectNone:
      if (gPathCount == 0) {
        PixelSelectionCommand(command);
        break;
      }
      if (image) image->RefreshAll();
      SelectAllPaths(command == kCmdSelectAll);
      break;
    case kCmdSelectInverse:
    case kCmdGrowSelection:
    case kCmdSelectSimilar:
      PixelSelectionCommand(command);
      break;
    case kCmdSmoothPathsMin:
    case kCmdSmoothPathsMed:
    case kCmdSmoothPathsMax:
      if (image) image->RefreshAll();
      SmoothPathsCommand(command - kCmdSmoothPathsMin);
      break;
    case kCmdSmoothPointsMin:
    case kCmdSmoothPointsMed:
    case kCmdSmoothPointsMax:
      if (image) image->RefreshAll();
      SmoothDirectionPointsCommand(command - kCmdSmoothPointsMin);
      break;
    case kCmdConvertToCircle:
    case kCmdConvertToOval:
    case kCmdConvertToSquare:
    case kCmdConvertToRectangle:
      if (image) image->RefreshAll();
      ConvertToCommand(command - kCmdConvertToCircle);
      break;
    case kCmdPreview:
    case kCmdArtwork:
    case kCmdPreviewSelection: SetViewMode(command - kCmdPreview); break;
    case kCmdZoomIn: ZoomCommand(kZoomInFactor); break;
    case kCmdZoomOut: ZoomCommand(kZoomOutFactor); break;
    case kCmdActualSize:
      if (image) SetDisplayScale(ActualSizeZoom(), true);
      break;
    case kCmdFitInWindow:
      if (image) {
        bool bar = image->verticalScrollBar()->isVisible();
        SetDisplayScale(FitZoom(image->ClientWidth(), image->ClientHeight(), bar), false);
      }
      break;
    case kCmdToolbox:
      gDocument->Put(Flag::toolboxVisible, !gDocument->Test(Flag::toolboxVisible));
      ShowToolbox(gDocument->Test(Flag::toolboxVisible));
      break;
    case kCmdInfo:
      if (gDocument->infoWindow) CloseInfoPalette();
      else ShowInfoPalette();
      break;
    case kCmdHelpIndex: OpenHelp(QStringLiteral("index")); break;
    case kCmdHelpKeyboard: OpenHelp(QStringLiteral("keyboard")); break;
    case kCmdHelpCommands: OpenHelp(QStringLiteral("commands")); break;
    case kCmdHelpProcedures: OpenHelp(QStringLiteral("procedures")); break;
    case kCmdHelpUsing: OpenHelp(QStringLiteral("using")); break;
    case kCmdAbout: ShowAbout(false); break;
    default:
      // File > Acquire's items; other commands whose work is not in the
      // program yet are greyed.
      if (command >= kCmdAcquireFirst && command <= kCmdAcquireLast) RunAcquireItem(command - kCmdAcquireFirst + 1);
      break;
  }
  if (main) {
    main->RefreshMenus();
    main->UpdateTitle();
  }
  RefreshInfoPalette();
  RefreshToolbox();
  // A redraw that the command (a save, a dialog) interrupted goes on.
  if (auto* shown = static_cast<ImageWindow*>(gDocument->imageWindow)) shown->ResumeRedraw();
}

void* CreateImageWindowHook() {
  MainWindow* main = Main();
  if (!main) return nullptr;
  // One image window at a time: the previous one went with its document.
  auto* sub = new QMdiSubWindow;
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* image = new ImageWindow(sub);
  sub->setWidget(image);
  main->area()->addSubWindow(sub);
  // The window starts over the main client area (right of the toolbox's
  // place); the image is shown whole, never larger than its actual size.
  QSize client = main->area()->viewport()->size();
  sub->setGeometry(62, 4, std::max(300, client.width() - 66), std::max(200, client.height() - 8));
  sub->show();
  int32_t fit = FitZoom(image->ClientWidth(), image->ClientHeight(), false);
  gImage->zoomX = gImage->zoomY = std::max<int32_t>(1, std::min(fit, ActualSizeZoom()));
  gDocument->imageWindow = image;  // the fit below needs it; the shell sets it again
  FitImageWindow();
  return image;
}

// --- the desktop's hooks -------------------------------------------------------

namespace {

// The shell's window hooks.
void DestroyImageWindow(WindowHandle window) {
  auto* image = static_cast<ImageWindow*>(window);
  if (!image) return;
  QWidget* sub = image->parentWidget();
  image->hide();
  (sub ? sub : image)->deleteLater();
  // The document has no window from here on: the title goes back to the
  // program's name (the batch closes its last document without a command
  // that would set it).
  if (gDocument->imageWindow == window) gDocument->imageWindow = nullptr;
  if (Main()) Main()->UpdateTitle();
}
void SetTitle(const char* title) {
  auto* image = static_cast<ImageWindow*>(gDocument->imageWindow);
  if (image && image->parentWidget()) image->parentWidget()->setWindowTitle(QString::fromUtf8(title));
  if (Main()) Main()->UpdateTitle();
}
void RefreshImage() {
  if (auto* image = static_cast<ImageWindow*>(gDocument->imageWindow)) image->RefreshAll();
  if (Main()) Main()->UpdateTitle();
}
void RefreshPalettes() {
  RefreshToolbox();
  RefreshInfoPalette();
}
Status WritePixelImageHook(const char* path) {
  if (!CopyName(gImage->path, path)) return Failed(kStrNameTooLong);
  return WritePixelImage(path, gPrefsEdit->pixelWriterKind);
}
}  // namespace

void InstallDesktop() {
  InstallQtBackend();
  InstallDialogHooks();
  gBatchHooks.showToolbox = ShowToolbox;  // hidden for the length of a batch run
  // What a run did: the counts, and each file not converted with why.
  gBatchHooks.runEnded = [](const BatchTally& tally) {
    ShowInformation(kStrBatchSummary, BatchSummaryText(tally).c_str());
  };
  InstallConversionFeedback();
  gShellHooks.createImageWindow = CreateImageWindowHook;
  gShellHooks.destroyImageWindow = DestroyImageWindow;
  gShellHooks.setTitle = SetTitle;
  gShellHooks.refreshImage = RefreshImage;
  gShellHooks.saveArtAsDialog = SaveArtAsDialog;
  gShellHooks.savePixelImageDialog = SavePixelImageDialog;
  gShellHooks.writePixelImage = WritePixelImageHook;
  gShellHooks.refreshPalettes = RefreshPalettes;
  gDocument->Set(Flag::showTemplate);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    ScreenFacts facts;
    facts.dpiX = screen->logicalDotsPerInchX();
    facts.dpiY = screen->logicalDotsPerInchY();
    facts.width = screen->geometry().width();
    SetScreenFacts(facts);
  }
  InstallHelpKey();
}
