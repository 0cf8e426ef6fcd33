// The models of the preference dialogs (General Preferences, Scratch Disk,
// Plug-ins, Draw Options) and of the Settings dialog: what each changes in
// the records, the messages they show, OK and Cancel.
#include <cstring>
#include <string>
#include <vector>

#include "core/records.h"
#include "engine/custom_colors.h"
#include "engine/settings.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/option_dialogs.h"
#include "shell/prefs.h"
#include "shell/settings_dialog.h"
#include "tests/support/support.h"

namespace {

class OptionDialogsTest : public TessTest {
 protected:
  void SetUp() override {
    TessTest::SetUp();
    // SetDefaults runs first and the mark is cleared after it, so every test starts with no
    // unsaved settings whatever the defaults leave set.
    SetDefaults();
    gDocument->Clear(Flag::settingsChanged);
    // From here on MessageIds holds only the messages the test itself brings up, which is what the
    // exact id lists below compare against.
    ClearMessageLog();
  }
  void TearDown() override {
    // Presets added by AddNamed or SettingsCreate are dropped, so the next test's list starts
    // again from what SetUp gives and PresetNames can compare whole strings.
    ClearPresets();
    ClearCustomColors();
    gDocument->Clear(Flag::settingsChanged);
    gDocument->Clear(Flag::pluginDirChanged);
    TessTest::TearDown();
  }
  // Each name is followed by ';', so a list of Defaults and Logo reads "Defaults;Logo;" and order,
  // count and names are checked in one comparison.
  static std::string PresetNames() {
    std::string s;
    for (int i = 0; i < PresetCount(); ++i) s += std::string(PresetAt(i)->name) + ";";
    return s;
  }
  // Starts from a copy of the current conversion settings and changes only the name and the
  // tolerance. The memset clears the whole name field, so no bytes of the old name stay after the
  // terminator, and the size minus one keeps the last byte zero. The ASSERT only returns from this
  // helper, not from the test.
  static void AddNamed(const char* name, int16_t tolerance) {
    ConversionSettings s = *gConvSettings;
    memset(s.name, 0, sizeof s.name);
    strncpy(s.name, name, sizeof s.name - 1);
    s.tolerance = tolerance;
    ConversionSettings* added;
    ASSERT_TRUE(AddPreset(&s, &added).ok());
  }
};

// Each box pairs its index in kGeneralPrefsBoxes with a pointer to the flags byte it lives in and
// its mask, so one loop reads the same bit from the committed record and from the working copy.
TEST_F(OptionDialogsTest, GeneralPreferencesBoxesEditTheWorkingCopyUntilOK) {
  struct Box {
    int index;
    uint8_t PrefsRecord::*flags;
    uint8_t mask;
  } boxes[] = {{0, &PrefsRecord::flags0, PrefFlag::beepAfterConvert},
               {1, &PrefsRecord::flags0, PrefFlag::restoreSettings},
               {2, &PrefsRecord::flags1, PrefFlag::savePositions},
               {3, &PrefsRecord::flags1, PrefFlag::eliminateHidden}};
  for (const Box& b : boxes) {
    SCOPED_TRACE(LoadString(kGeneralPrefsBoxes[b.index].label));
    BeginPrefsEdit();
    // The bit read through the member pointer, e.g. flags1 with the savePositions mask for box 2.
    bool was = (gPrefs->*b.flags & b.mask) != 0;
    EXPECT_EQ(PrefBoxChecked(kGeneralPrefsBoxes[b.index]), was);
    ScriptAnswers({kAnswerYes});  // turning the positions on asks about the old ones
    SetPrefBox(kGeneralPrefsBoxes[b.index], !was);
    EXPECT_EQ((gPrefs->*b.flags & b.mask) != 0, was) << "only the working copy changes";
    EXPECT_EQ((gPrefsEdit->*b.flags & b.mask) != 0, !was);
    CommitPrefsEdit();
    EXPECT_EQ((gPrefs->*b.flags & b.mask) != 0, !was);
  }
}

// Dialog 4 gets a recorded position while the option is off, so turning it on has an old position
// to ask about.
TEST_F(OptionDialogsTest, TurningPositionsOnAsksWhetherToKeepTheOldOnes) {
  RecordDialogPosition(4, 300, 200);
  gPrefs->flags1 &= static_cast<uint8_t>(~PrefFlag::savePositions);
  const PrefCheckBox& positions = kGeneralPrefsBoxes[2];
  BeginPrefsEdit();
  ScriptAnswers({kAnswerYes});
  SetPrefBox(positions, true);
  // Yes keeps the old position: the working copy still holds 300 for dialog 4.
  EXPECT_EQ(MessageIds(), (std::vector<int>{258}));
  EXPECT_EQ(int{gPrefsEdit->dialogPositions[4][1]}, 300);
  SetPrefBox(positions, false);  // turning it off asks nothing
  ScriptAnswers({kAnswerNo});
  SetPrefBox(positions, true);
  // The second turn-on asks again (258) and, after No, one more message (259) follows; turning off
  // logged nothing in between.
  EXPECT_EQ(MessageIds(), (std::vector<int>{258, 258, 259}));
  // No clears the position in the committed record as well as in the working copy, without waiting
  // for OK.
  EXPECT_EQ(int{gPrefs->dialogPositions[4][1]}, 0);
  EXPECT_EQ(int{gPrefsEdit->dialogPositions[4][1]}, 0);
  SetPrefBox(positions, true);  // already on: no question
  EXPECT_EQ(MessageIds().size(), 3u);
}

TEST_F(OptionDialogsTest, ScratchDiskOffersWritablePlacesAndKeepsTheCurrentOne) {
  // A folder of its own, chosen in an earlier run.
  memset(gPrefs->scratchFolder, 0, sizeof gPrefs->scratchFolder);
  // The field is zeroed first, so the copied folder name has only zero bytes after it.
  CopyName(gPrefs->scratchFolder, Dir().c_str());
  BeginPrefsEdit();
  // Every choice ends with the path separator and is writable, the temporary folder comes first,
  // and current is the index of the entry equal to the working copy's folder.
  ScratchChoices choices = ScratchDiskChoices();
  ASSERT_FALSE(choices.folders.empty());
  EXPECT_EQ(choices.folders[0], TempFolder());
  for (const std::string& f : choices.folders) {
    EXPECT_EQ(f.back(), kPathSeparator) << f;
    EXPECT_TRUE(FolderWritable(f.c_str())) << f;
  }
  ASSERT_LT(choices.current, static_cast<int>(choices.folders.size()));
  EXPECT_EQ(choices.folders[choices.current], std::string(gPrefsEdit->scratchFolder));

  ASSERT_TRUE(ChooseScratchFolder(TempFolder()).ok());
  EXPECT_STREQ(gPrefsEdit->scratchFolder, TempFolder());
  EXPECT_STREQ(gPrefs->scratchFolder, Dir().c_str()) << "until OK";
  // kNameBufferSize characters leave no room for the terminator, so the choice is refused and the
  // working copy keeps the temporary folder.
  std::string tooLong(kNameBufferSize, 'x');
  EXPECT_EQ(ChooseScratchFolder(tooLong.c_str()).message, kStrNameTooLong);
  EXPECT_STREQ(gPrefsEdit->scratchFolder, TempFolder());
}

// Before any change the dialog shows the module folder.
TEST_F(OptionDialogsTest, PluginFolderTakesEffectAtTheNextStart) {
  EXPECT_STREQ(PluginDialogFolder(), ModuleFolder());
  // A missing trailing separator is added ("/opt/acquire" becomes "/opt/acquire/"); only the
  // document's directory and its pluginDirChanged mark change, not the preferences.
  ASSERT_TRUE(SetPluginFolder("/opt/acquire").ok());
  EXPECT_STREQ(gDocument->pluginDirectory, "/opt/acquire/");
  EXPECT_TRUE(gDocument->Test(Flag::pluginDirChanged));
  EXPECT_STREQ(gPrefs->pluginFolder, "") << "the preferences take it at exit";
  EXPECT_STREQ(PluginDialogFolder(), "/opt/acquire/");
  ASSERT_TRUE(SetPluginFolder("/opt/other/").ok());
  EXPECT_STREQ(gDocument->pluginDirectory, "/opt/other/");

  // kNameBufferSize - 1 characters plus the terminator fill the buffer exactly, and the added
  // separator would need one byte more, so the folder is refused, kStrNameTooLong is shown and the
  // old directory stays.
  std::string tooLong(kNameBufferSize - 1, 'p');  // fits, but not with the separator
  EXPECT_FALSE(SetPluginFolder(tooLong.c_str()).ok());
  EXPECT_EQ(MessageIds(), (std::vector<int>{kStrNameTooLong}));
  EXPECT_STREQ(gDocument->pluginDirectory, "/opt/other/");
}

TEST_F(OptionDialogsTest, DrawThicknessIsOneOfFiveButtons) {
  EXPECT_EQ(int{gPrefs->drawThickness}, kDrawThicknessDefault);
  const int bars[] = {2, 4, 6, 8, 10};
  // The bar is 2 (k + 1) pixels: button 0 is 2 pixels, button 4 is 10.
  for (int k = 0; k < kDrawThicknessCount; ++k) EXPECT_EQ(DrawBarPixels(k), bars[k]);
  BeginPrefsEdit();
  for (int k : {0, 3, -2, 9}) {
    SetDrawThickness(k);
    // Out-of-range buttons are clamped into 0..4: -2 gives 0, 9 gives 4.
    EXPECT_EQ(int{gPrefsEdit->drawThickness}, k < 0 ? 0 : k > 4 ? 4 : k);
  }
  EXPECT_EQ(int{gPrefs->drawThickness}, kDrawThicknessDefault) << "Cancel leaves the preferences";
}

TEST_F(OptionDialogsTest, WandToleranceReadsTheTypedDigitsAndOKBringsItIntoRange) {
  const struct {
    const char* text;
    int value;
  } kTexts[] = {{"40", 40}, {"12x4", 12}, {"", 0}, {"abc", 0}, {"-7", -7}, {"300", 300}, {"99999999999999", 1000000}};
  // Leading digits with an optional minus are read up to the first other character ("12x4" gives
  // 12); text without digits gives 0, and a very long number stops at 1000000.
  for (const auto& t : kTexts) EXPECT_EQ(WandToleranceFromText(t.text), t.value) << t.text;

  BeginPrefsEdit();
  // Expand Spread is turned off in the working copy, so the check after OK shows that OK took the
  // flag from it.
  SetExpandSpreadEdit(false);
  int shown = -1;
  // An out-of-range value is refused and shown as the nearest bound: 300 shows 255 and -4 below
  // shows 0.
  EXPECT_EQ(AcceptWandOptions("300", &shown).message, kStrWandToleranceRange);
  EXPECT_EQ(shown, 255);
  EXPECT_EQ(int{gPrefs->wandTolerance}, 32) << "nothing is committed while the dialog stays open";
  EXPECT_EQ(AcceptWandOptions("-4", &shown).message, kStrWandToleranceRange);
  EXPECT_EQ(shown, 0);
  // An in-range value commits the tolerance and the working copy's Expand Spread flag together.
  ASSERT_TRUE(AcceptWandOptions("200", &shown).ok());
  EXPECT_EQ(int{gPrefs->wandTolerance}, 200);
  EXPECT_FALSE(gPrefs->flags0 & PrefFlag::expandSpread);
  BeginPrefsEdit();
  // The defaults set the working copy back to tolerance 32 with Expand Spread on.
  WandOptionsDefaults();
  EXPECT_EQ(int{gPrefsEdit->wandTolerance}, 32);
  EXPECT_TRUE(ExpandSpreadEdit());
}

// ---------------------------------------------------------------------------
// Settings.

TEST_F(OptionDialogsTest, SettingsCreateChecksTheNameAndStoresTheCurrentSettings) {
  SettingsDialogState d;
  SettingsDialogOpen(&d);
  // With only Defaults and no unsaved mark there is one entry, and it is selected.
  EXPECT_EQ(SettingsEntryCount(d), 1);
  EXPECT_EQ(SettingsInitialSelection(d), 0);
  gConvSettings->tolerance = 33;
  int created = -1;
  struct Refused {
    const char* name;
    int message;
  } refused[] = {{"", kStrEnterName}, {"New Option", kStrNameReserved}, {"Defaults", kStrNameInUse}};
  for (const Refused& r : refused) {
    ClearMessageLog();
    EXPECT_FALSE(SettingsCreate(&d, r.name, &created).ok()) << r.name;
    EXPECT_EQ(MessageIds(), (std::vector<int>{r.message})) << r.name;
    EXPECT_EQ(created, -1);
  }
  // "new option" differs from the reserved name only in case and is accepted, as the next preset
  // at index 1.
  ASSERT_TRUE(SettingsCreate(&d, "new option", &created).ok()) << "names are compared exactly";
  EXPECT_EQ(created, 1);
  EXPECT_EQ(PresetNames(), "Defaults;new option;");
  // The new preset stores the current conversion settings, here the tolerance of 33 set above.
  EXPECT_EQ(int{PresetAt(1)->tolerance}, 33);
  // Only the name in the record's name field: the rest of it cleared.
  const char* name = PresetAt(1)->name;
  for (size_t i = strlen(name); i < sizeof PresetAt(1)->name; ++i) EXPECT_EQ(name[i], 0);
}

TEST_F(OptionDialogsTest, SettingsDefaultsCanBeNeitherDeletedNorRenamed) {
  AddNamed("Logo", 20);
  SettingsDialogState d;
  SettingsDialogOpen(&d);
  EXPECT_EQ(SettingsDelete(&d, 0).message, kStrCantDeleteDefaults);
  EXPECT_EQ(SettingsRename(&d, 0, "Default").message, kStrCantRenameDefaults);
  EXPECT_TRUE(SettingsRename(&d, 1, "Logo 2").ok());
  EXPECT_TRUE(SettingsDelete(&d, 1).ok());
  // With every other preset gone, the rules still hold.
  EXPECT_EQ(SettingsDelete(&d, 0).message, kStrCantDeleteDefaults);
  EXPECT_EQ(SettingsRename(&d, 0, "Mine").message, kStrCantRenameDefaults);
  EXPECT_EQ(PresetNames(), "Defaults;");
  // Each of the four refusals logs one message, in call order.
  EXPECT_EQ(MessageIds(), (std::vector<int>{252, 254, 252, 254}));
}

TEST_F(OptionDialogsTest, SettingsOKAppliesTheSelectedPresetAndCancelRestoresTheList) {
  AddNamed("Logo", 20);
  AddNamed("Maps", 40);
  SettingsDialogState d;
  SettingsDialogOpen(&d);
  ASSERT_TRUE(SettingsRename(&d, 1, "Logos").ok());
  ASSERT_TRUE(SettingsDelete(&d, 2).ok());
  int created;
  ASSERT_TRUE(SettingsCreate(&d, "Fresh", &created).ok());
  EXPECT_EQ(PresetNames(), "Defaults;Logos;Fresh;");
  // Cancel undoes the rename, the delete and the create alike, giving back the list as it was at
  // open.
  SettingsCancel(&d);
  EXPECT_EQ(PresetNames(), "Defaults;Logo;Maps;");

  SettingsDialogOpen(&d);
  // OK refuses a name that another preset has.
  ASSERT_TRUE(SettingsRename(&d, 2, "Logo").ok());
  EXPECT_EQ(SettingsOK(&d, 2, "Logo").message, kStrNameInUse);
  ASSERT_TRUE(SettingsRename(&d, 2, "Maps").ok());
  // OK makes the selected preset current in both the settings and their working copy, byte for
  // byte.
  ASSERT_TRUE(SettingsOK(&d, 2, "Maps").ok());
  EXPECT_STREQ(gConvSettings->name, "Maps");
  EXPECT_EQ(int{gConvSettings->tolerance}, 40);
  EXPECT_EQ(memcmp(gConvSettingsEdit, gConvSettings, sizeof *gConvSettings), 0);

  // OK with nothing selected only clears the unsaved mark.
  gDocument->Set(Flag::settingsChanged);
  SettingsDialogOpen(&d);
  ASSERT_TRUE(SettingsOK(&d, -1, "").ok());
  EXPECT_FALSE(gDocument->Test(Flag::settingsChanged));
  EXPECT_STREQ(gConvSettings->name, "Maps");
}

TEST_F(OptionDialogsTest, UnsavedSettingsAreAnExtraUnnamedEntry) {
  gConvSettings->tolerance = 44;
  gDocument->Set(Flag::settingsChanged);
  SettingsDialogState d;
  SettingsDialogOpen(&d);
  // The unsaved settings come after the presets as an extra entry, and the dialog opens on it.
  ASSERT_EQ(SettingsEntryCount(d), 2);
  EXPECT_TRUE(SettingsEntryIsExtra(d, 1));
  EXPECT_STREQ(SettingsEntryName(d, 1), "");
  // The entry is the current settings record itself, not a copy.
  EXPECT_EQ(SettingsEntrySettings(d, 1), gConvSettings);
  EXPECT_EQ(SettingsInitialSelection(d), 1);
  EXPECT_TRUE(SettingsRename(&d, 1, "typed").ok()) << "the extra entry has no name to change";
  EXPECT_EQ(PresetNames(), "Defaults;");
  // OK names it and stores it; a name in use is refused first.
  EXPECT_EQ(SettingsOK(&d, 1, "Defaults").message, kStrNameInUse);
  ASSERT_TRUE(SettingsOK(&d, 1, "Scans").ok());
  EXPECT_EQ(PresetNames(), "Defaults;Scans;");
  EXPECT_EQ(int{PresetAt(1)->tolerance}, 44);
  EXPECT_STREQ(gConvSettings->name, "Scans");
  EXPECT_FALSE(gDocument->Test(Flag::settingsChanged));

  // Deleting the extra entry drops the unsaved mark.
  gDocument->Set(Flag::settingsChanged);
  SettingsDialogOpen(&d);
  // After Scans was stored the list is Defaults, Scans and the extra entry at 2; deleting the
  // extra entry leaves two.
  ASSERT_TRUE(SettingsDelete(&d, 2).ok());
  EXPECT_EQ(SettingsEntryCount(d), 2);
  EXPECT_FALSE(gDocument->Test(Flag::settingsChanged));
}

TEST_F(OptionDialogsTest, FiveHundredPresetsLeaveNoRoomForUnsavedSettings) {
  // The loop starts at 1 because Defaults already fills one slot, so the list ends at exactly
  // kMaxPresets.
  for (int i = 1; i < kMaxPresets; ++i) AddNamed(("P" + std::to_string(i)).c_str(), 20);
  ASSERT_EQ(PresetCount(), kMaxPresets);
  gDocument->Set(Flag::settingsChanged);
  SettingsDialogState d;
  SettingsDialogOpen(&d);
  // With the list full the unsaved settings get no entry: the limit is shown and the unsaved mark
  // is dropped.
  EXPECT_EQ(MessageIds(), (std::vector<int>{kStrPresetLimit}));
  EXPECT_FALSE(gDocument->Test(Flag::settingsChanged));
  EXPECT_EQ(SettingsEntryCount(d), kMaxPresets);
  int created;
  EXPECT_EQ(SettingsCreate(&d, "One more", &created).message, kStrPresetLimit);
  EXPECT_EQ(PresetCount(), kMaxPresets);
}

TEST_F(OptionDialogsTest, SettingsSummaryNamesWhatThePresetDoes) {
  ConversionSettings s;
  SetBuiltInDefaults(&s);
  // With a comma separator the noise suppression of 250 reads "2,50" and the tolerance of 15 reads
  // "1,5", and a line weight of 100 reads "1 pt.".
  gDocument->decimalSeparator = ',';
  s.methodFlags = Method::outline | Method::lineRecognition | Method::uniformWeight;
  s.optionFlags = 0;
  s.noiseSuppression = 250;
  s.tolerance = 15;
  s.lineWeight = 100;
  s.threshold = 60;
  std::string text = SettingsSummary(&s);
  // uniformWeight gives the line-weight line but is not named among the methods, and optionFlags
  // of 0 reads as black and white only.
  for (const char* line : {"Methods: Outline, Line Recognition\n", "Noise Suppression: 2,50\n", "Tolerance: 1,5\n",
                           "Uniform Line Weight: 1 pt.\n", "Posterization: Black & White Only\n", "Threshold: 60%\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  s.optionFlags = Option::posterize;
  // Limited colors as the only method reads as no methods and shows the color limit instead.
  s.methodFlags = Method::limitedColors;
  s.maxColors = 12;
  text = SettingsSummary(&s);
  for (const char* line : {"Methods: None\n", "Posterization: Limited Colors\n", "Maximum # of Colors: 12\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

}  // namespace
