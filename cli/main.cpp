// tessary-cli: converts image files to vector art with the program's own
// document, conversion, batch and art-writing code, on the headless backend.
//
//   tessary-cli [options] INPUT...          batch: art beside each input, or in --output-dir
//   tessary-cli [options] INPUT -o OUTPUT   one file; the format follows OUTPUT's extension
//   tessary-cli [options] - [-o -]           standard input to standard output
//
// Exit status: 0 when every file was converted and saved, 3 when every file
// was saved but some art is incomplete (paths dropped because memory ran
// short), 1 when any failed, 2 for bad usage.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/std_streams.h"
#include "cli/workers.h"
#include "core/records.h"
#include "engine/conversion.h"
#include "engine/custom_colors.h"
#include "engine/levels.h"
#include "engine/settings.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/open_image.h"
#include "raster/pixel_writers.h"
#include "raster/sample_store.h"
#include "shell/acquire.h"
#include "shell/batch.h"
#include "shell/document.h"
#include "shell/prefs.h"
#include "shell/startup.h"

namespace {

// The help text: the lines above the options, each section's heading (and
// lines that are not options), then the options of the table, then the end.
const char kHelpHead[] =
    "usage: tessary-cli [options] INPUT...          (art beside each input, or in --output-dir)\n"
    "       tessary-cli [options] INPUT -o OUTPUT   (one file; the format follows OUTPUT's extension)\n"
    "       tessary-cli [options] - [-o -]           (standard input to standard output)\n"
    "       tessary-cli [options] --acquire N -o OUTPUT   (scan through acquire plug-in entry N)\n"
    "\n"
    "Traces one-bit, gray and color images (PNG, JPEG, GIF, WebP, BMP, PBM/PGM/PPM, TIFF,\n"
    "PCX, Sun raster, MacPaint, Ranvelle, enhanced metafiles) into vector art.\n";

enum class Section { input, output, conversion, color, other };
const char* const kSectionHeads[] = {
    "Input:\n"
    "  INPUT                     an image file; - reads the image from standard input (the\n"
    "                            kind is told by the content) and writes the art to standard\n"
    "                            output unless -o names a file\n",
    "Output:\n",
    "Conversion (defaults: outline, tolerance 3, noise 8, thinning 3, weight 1, uniform weight):\n",
    "Gray and color images (defaults: bw, threshold 50, noise reduction medium,\n"
    "complexity 10, max colors 16, color averaging on):\n",
    "Other:\n",
};

const char kHelpTail[] =
    "\n"
    "Messages of the converter are written to standard error, one line per failure.\n"
    "An output never replaces an input file, a folder, pipe or device; a file it\n"
    "replaces stays as it was unless the new one was written completely.\n"
    "\n"
    "Exit status:\n"
    "  0  every file was converted and saved\n"
    "  3  every file was saved, but some art is incomplete: memory ran short and the\n"
    "     conversion had to drop short paths; a line says how many\n"
    "  1  any file was not converted or not saved\n"
    "  2  bad usage\n";

struct Options {
  std::vector<std::string> inputs;
  std::string output;
  std::string outputDir;
  std::string format;  // empty: from -o's extension, else eps
  std::string saveImage;
  std::string settingsFile;
  std::string preset;
  std::string customColors;
  bool replace = false;
  bool quiet = false;
  bool downsample = false;
  bool printColors = false;
  int jobs = 1;
  std::string acquire;  // --acquire: an entry number, or "list"
  std::string source;   // --source: the source of the acquisition
  double resolution = 0;  // 0: each file's own
  int maxMegapixels = 0;  // 0: the default budget of gray and color images
};

// --levels: applied to the samples of every gray or color image opened.
struct CommandLineLevels {
  bool apply = false;
  LevelsValues values = kLevelsIdentity;
};
CommandLineLevels gCommandLineLevels;

volatile sig_atomic_t gInterrupted = 0;
bool gQuiet = false;
bool gProgressBar = false;
bool gBarShown = false;
int gFailures = 0;
int gIncomplete = 0;  // files saved with paths dropped

void OnInterrupt(int) { gInterrupted = 1; }

// Warnings shown while a file is worked on are held and told with that
// file's line, so that every failure is one line that says why.
struct HeldMessage {
  int id;
  std::string text;
};
std::vector<HeldMessage> gHeld;
bool gHolding = false;

// ---------------------------------------------------------------------------
// The backend: messages to standard error, a progress bar on a terminal, and
// Ctrl+C as the Stop button.

// Nobody is there to answer: an existing art file is skipped (--replace
// overwrites without asking), every other question takes its default.
int CliAnswer(int id, int kind) {
  if (kind == kMessageWarning || kind == kMessageInformation) return kAnswerOK;
  if (id == kStrFileAlreadyExists) return kAnswerNo;
  return kind == kMessageOKCancel ? kAnswerOK : kAnswerYes;
}

// The one progress line: a bar, the percentage and a text; a negative
// percent takes it away.
void DrawBar(int percent, const char* text) {
  if (!gProgressBar) return;
  if (percent < 0) {
    if (gBarShown) fputs("\r\033[K", stderr);
    gBarShown = false;
    return;
  }
  const int width = 30;
  std::string bar(static_cast<size_t>(percent * width / 100), '#');
  bar.resize(width, '.');
  fprintf(stderr, "\r\033[K[%s] %3d%% %s", bar.c_str(), percent, text);
  fflush(stderr);
  gBarShown = true;
}

// One line (with its line end) on standard error, the progress line taken
// away first; a batch worker hands it to the parent, which prints it.
void Say(const std::string& line) {
  if (TellParent(line)) return;
  DrawBar(-1, "");
  fputs(line.c_str(), stderr);
}

int CliShowMessage(int id, int kind, const char* text) {
  if (gHolding && (kind == kMessageWarning || kind == kMessageInformation)) {
    gHeld.push_back(HeldMessage{id, text});
    return kAnswerOK;
  }
  Say(std::string("tessary-cli: ") + text + "\n");
  return CliAnswer(id, kind);
}

void CliBeep() {}

void CliProgress(const ProgressModel& m) {
  std::string text = m.text + (m.batchText.empty() ? "" : "  (" + m.batchText + ")");
  DrawBar(m.open ? m.percent : -1, text.c_str());
}

PumpResult CliPump() {
  PumpResult r;
  r.closeRequest = gInterrupted != 0;
  return r;
}

// A line about a file that was saved: silenced by --quiet.
void Note(const char* fmt, const char* a, const char* b = "") {
  if (gQuiet) return;
  char line[3 * kNameBufferSize];
  snprintf(line, sizeof line, fmt, a, b);
  Say(line);
}

// The messages held for the file just done. After a failure they are
// returned, to end its line; after a success each is told on a line of its
// own, but for the messages that say a conversion had to drop paths when
// the file's line counts them.
std::string TakeHeld(bool failed, bool incomplete = false) {
  std::string joined;
  for (const HeldMessage& m : gHeld) {
    if (failed) {
      joined += (joined.empty() ? "" : " ") + m.text;
    } else if (!incomplete || m.id != kStrPathsSkippedMemory) {
      Say("tessary-cli: " + m.text + "\n");
    }
  }
  gHeld.clear();
  return joined.empty() ? "" : " (" + joined + ")";
}

// A line about a file that failed: always shown, one line on standard error,
// with the messages held for it.
void FileFailed(const char* file, const char* why) {
  std::string held = TakeHeld(true);
  Say(std::string(file) + ": " + why + held + "\n");
}

// The line of a file that was saved with paths dropped; always shown.
void Incomplete(const char* source, const char* output, int32_t dropped) {
  Say(std::string(source) + " -> " + output + ": saved, but incomplete: " + std::to_string(dropped) +
      (dropped == 1 ? " path" : " paths") + " dropped\n");
}

// ---------------------------------------------------------------------------
// Options.

int BadUsage(const char* fmt, const char* arg = "") {
  fprintf(stderr, "tessary-cli: ");
  fprintf(stderr, fmt, arg);
  fprintf(stderr, "\nTry 'tessary-cli --help'.\n");
  return 2;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

std::string Extension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot));
}

// Output format and preview of a format name; false for an unknown name.
bool FormatCodes(const std::string& name, int16_t* format, int16_t* preview) {
  struct Entry {
    const char* name;
    int16_t format, preview;
  };
  static const Entry kFormats[] = {{"qv", kFormatEps5, 0},        {"eps", kFormatEps5, 1},
                                   {"eps-bw", kFormatEps5, 4},    {"eps-color", kFormatEps5, 5},
                                   {"dxf", kFormatDxf, 0},        {"emf", kFormatMetafile, 0},
                                   {"svg", kFormatSvg, 0},        {"pdf", kFormatPdf, 0}};
  for (const Entry& e : kFormats)
    if (name == e.name) {
      *format = e.format;
      *preview = e.preview;
      return true;
    }
  return false;
}

// A decimal option, stored scaled, within the range of its settings field.
bool ScaledValue(const char* text, int scale, const SettingRange& range, int32_t* out) {
  int32_t v;
  if (!ParseScaledDecimal(text, '.', scale, &v) || v < range.lo || v > range.hi) return false;
  *out = v;
  return true;
}

// A whole-number option within the range of its settings field.
bool WholeValue(const char* text, const SettingRange& range, int32_t* out) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (end == text || *end || v < range.lo || v > range.hi) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// ---------------------------------------------------------------------------
// The option table: one entry per option drives the parsing, the help text and
// the checks of its value.

// What an option does with its value.
enum class Take {
  help,        // shows the help text
  text,        // keeps its value in a text of the options (`text`), `what` names it
  runSwitch,   // sets a switch of the options (`runFlag`)
  settingBit,  // sets (`on`) or clears `bit` of the settings byte `bits`
  setting,     // a number into the settings field at `field`, times `scale`
  special,     // its own function
};

// Options are taken in two passes: first those of the run itself, then,
// over the preset chosen, those of the conversion settings in their order.
enum class Pass { run, settings };

struct CliOption {
  const char* shortName;  // nullptr when none
  const char* longName;
  const char* value;  // the value's name in the help; nullptr for a switch
  Section section;
  // The help text, lines joined by '\n'; "{range}" stands for the range of
  // the value. nullptr: the option is named on the line of the option before.
  const char* help;
  Pass pass;
  Take take;
  std::string Options::*text = nullptr;
  const char* what = nullptr;
  bool Options::*runFlag = nullptr;
  uint8_t ConversionSettings::*bits = nullptr;  // settingBit; setting: also set `bit` here
  uint8_t bit = 0;
  bool on = true;
  size_t field = 0;
  int scale = 0;                // the field holds the value times this; 1 for a whole number
  const char* range = nullptr;  // numbers with decimals: the range as shown
  int (*special)(Options& o, const std::string& name, const char* value) = nullptr;
};

int TakeJobs(Options& o, const std::string& name, const char* value) {
  int32_t jobs;
  if (!value || !WholeValue(value, SettingRange{0, 4, RangeRule{}, 1, 64}, &jobs))
    return BadUsage("%s takes a whole number of worker processes from 1 to 64", name.c_str());
  o.jobs = jobs;
  return 0;
}

int TakeMaxMegapixels(Options& o, const std::string& name, const char* value) {
  int32_t m;
  if (!value || !WholeValue(value, SettingRange{0, 4, RangeRule{}, 1, kLargestMaxMegapixels}, &m))
    return BadUsage("%s takes a whole number of megapixels from 1 to 1073", name.c_str());
  o.maxMegapixels = m;
  return 0;
}

int TakeResolution(Options& o, const std::string& name, const char* value) {
  int32_t dpi;
  if (!value || !ParseScaledDecimal(value, '.', 100, &dpi) || dpi < kMinFileDpi * 100 ||
      dpi > kMaxFileDpi * 100)
    return BadUsage("%s takes pixels per inch from 24 to 4000", name.c_str());
  o.resolution = dpi / 100.0;
  return 0;
}

int TakeMethods(Options&, const std::string&, const char* value) {
  uint8_t methods = 0;
  std::string list = std::string(value) + ",";
  for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
    std::string m = Lower(list.substr(start, comma - start));
    if (m == "outline")
      methods |= Method::outline;
    else if (m == "centerline")
      methods |= Method::centerline;
    else if (m == "lines")
      methods |= Method::lineRecognition;
    else
      return BadUsage("unknown method '%s' (outline, centerline, lines)", m.c_str());
  }
  ConversionSettings* s = gConvSettings;
  s->methodFlags = static_cast<uint8_t>(
      (s->methodFlags & ~(Method::outline | Method::centerline | Method::lineRecognition)) | methods);
  return 0;
}

// A choice among names: the index of `value` in `names`, or -1.
int ChoiceIndex(const char* value, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* n : names) {
    if (Lower(value) == n) return i;
    ++i;
  }
  return -1;
}

int TakeLineType(Options&, const std::string&, const char* value) {
  int t = ChoiceIndex(value, {"both", "curved", "straight"});
  if (t < 0) return BadUsage("unknown line type '%s' (both, curved, straight)", value);
  gConvSettings->lineType = static_cast<int16_t>(t);
  return 0;
}

int TakeColors(Options&, const std::string&, const char* value) {
  int i = ChoiceIndex(value, {"limited", "unlimited", "custom", "bw", "adaptive"});
  if (i < 0) return BadUsage("unknown color mode '%s' (bw, limited, unlimited, custom, adaptive)", value);
  // adaptive: Unlimited Colors with the adaptive palette.
  SetPosterizationMode(gConvSettings, i == 4 ? kPosterUnlimited : kPosterLimited + i);
  if (i == 4) gConvSettings->colorFlags |= ColorOption::adaptivePalette;
  else gConvSettings->colorFlags &= static_cast<uint8_t>(~ColorOption::adaptivePalette);
  return 0;
}

int TakeNoiseReduction(Options&, const std::string&, const char* value) {
  int r = ChoiceIndex(value, {"none", "medium", "max"});
  if (r < 0) return BadUsage("unknown noise reduction '%s' (none, medium, max)", value);
  gConvSettings->noiseReduction = static_cast<int16_t>(r);
  return 0;
}

int TakeLevels(Options&, const std::string&, const char* value) {
  char tail = 0;
  int b = -1, w = -1;
  double g = 0;
  bool ok = sscanf(value, "%d,%lf,%d%c", &b, &g, &w, &tail) == 3 && b >= 0 && b <= 253 && w >= 2 &&
            w <= 255 && w >= b + 2 && g >= 0.095 && g < 9.995;
  if (!ok)
    return BadUsage("%s",
                    "--levels takes B,G,W: a black point from 0 to 253, a gamma from 0.10 to 9.99 and "
                    "a white point from 2 to 255, at least 2 above the black point");
  gCommandLineLevels.values = LevelsValues{b, g, w};
  gCommandLineLevels.apply = !LevelsAreIdentity(gCommandLineLevels.values);
  return 0;
}

// The kinds of entries of the table.
CliOption Text(const char* shortName, const char* longName, const char* value, Section section,
               const char* help, std::string Options::*text, const char* what) {
  CliOption o{shortName, longName, value, section, help, Pass::run, Take::text};
  o.text = text;
  o.what = what;
  return o;
}
CliOption RunSwitch(const char* shortName, const char* longName, Section section, const char* help,
                    bool Options::*flag) {
  CliOption o{shortName, longName, nullptr, section, help, Pass::run, Take::runSwitch};
  o.runFlag = flag;
  return o;
}
CliOption Special(const char* shortName, const char* longName, const char* value, Section section,
                  const char* help, Pass pass, int (*special)(Options&, const std::string&, const char*)) {
  CliOption o{shortName, longName, value, section, help, pass, Take::special};
  o.special = special;
  return o;
}
CliOption SettingBit(const char* longName, Section section, const char* help,
                     uint8_t ConversionSettings::*bits, uint8_t bit, bool on = true) {
  CliOption o{"", longName, nullptr, section, help, Pass::settings, Take::settingBit};
  o.bits = bits;
  o.bit = bit;
  o.on = on;
  return o;
}
// A number: `range` for one with decimals (a whole number shows the range of
// its field); `bits`/`bit` are set as well when given.
CliOption Number(const char* longName, const char* value, Section section, const char* help, size_t field,
                 int scale, const char* range = nullptr, uint8_t ConversionSettings::*bits = nullptr,
                 uint8_t bit = 0) {
  CliOption o{"", longName, value, section, help, Pass::settings, Take::setting};
  o.field = field;
  o.scale = scale;
  o.range = range;
  o.bits = bits;
  o.bit = bit;
  return o;
}

using S = Section;
using CS = ConversionSettings;
const CliOption kCliOptions[] = {
    Text("", "--acquire", "N", S::input,
         "instead of an INPUT, acquire the image through entry N of the\n"
         "acquire plug-ins, without the source's own window; --acquire\n"
         "list prints the entries and their sources",
         &Options::acquire, "an entry number or list"),
    Text("", "--source", "NAME", S::input,
         "--acquire: the source to acquire from (default: the plug-in's\n"
         "remembered one)",
         &Options::source, "a source name"),
    Special("", "--resolution", "DPI", S::input,
            "take every image at DPI pixels per inch (24 to 4000) instead\n"
            "of its file's own resolution (or 72 when it has none)",
            Pass::run, TakeResolution),
    Special("", "--max-megapixels", "N", S::input,
            "open gray and color images of up to N megapixels (default 300,\n"
            "at most 1073); a larger one is refused before it is read",
            Pass::run, TakeMaxMegapixels),

    Text("-o", "--output", "FILE", S::output,
         "write the art of the single INPUT to FILE (.qv .eps .dxf .svg\n"
         ".pdf .emf); - writes it to standard output",
         &Options::output, "a file name"),
    Text("-d", "--output-dir", "DIR", S::output, "batch: write the art into DIR instead of beside each input",
         &Options::outputDir, "a folder"),
    Text("-f", "--format", "FMT", S::output,
         "qv | eps (header, no preview) | eps-bw | eps-color (TIFF\n"
         "preview) | dxf | svg | pdf | emf; default eps, or OUTPUT's\n"
         "extension",
         &Options::format, "a format"),
    RunSwitch("-r", "--replace", S::output, "batch: replace existing art files (otherwise they are skipped)",
              &Options::replace),
    Special("-j", "--jobs", "N", S::output, "batch: convert in N worker processes at once (1 to 64)",
            Pass::run, TakeJobs),
    Text("", "--save-image", "FILE", S::output,
         "also write the opened pixel image to FILE (.rvd Ranvelle or\n"
         ".tif TIFF); with a single INPUT and no -o, nothing is traced",
         &Options::saveImage, "a file name"),

    Special("-m", "--method", "LIST", S::conversion,
            "outline,centerline,lines in any combination (comma-separated)", Pass::settings, TakeMethods),
    Number("--tolerance", "N", S::conversion, "curve fit tolerance, {range}", offsetof(CS, tolerance), 10,
           "1.0 to 5.0"),
    Number("--noise", "N", S::conversion, "noise suppression in pixels, {range}",
           offsetof(CS, noiseSuppression), 100, "1 to 80"),
    Number("--thinning", "N", S::conversion, "line thinning steps, {range}", offsetof(CS, lineThinning), 100,
           "0 to 20"),
    Number("--line-weight", "N", S::conversion, "uniform line weight in points, {range}",
           offsetof(CS, lineWeight), 100, "0 to 12"),
    Number("--straight-to-curved", "N", S::conversion, "{range}", offsetof(CS, straightToCurved), 10,
           "1.0 to 5.0"),
    Special("", "--line-type", "T", S::conversion, "both | curved | straight", Pass::settings, TakeLineType),
    SettingBit("--uniform-weight", S::conversion, "", &CS::methodFlags, Method::uniformWeight),
    SettingBit("--no-uniform-weight", S::conversion, nullptr, &CS::methodFlags, Method::uniformWeight, false),
    SettingBit("--white-lines", S::conversion, "trace white lines on black (centerline)", &CS::optionFlags,
               Option::whiteLines),
    SettingBit("--reverse", S::conversion, "reverse the image (trace white shapes)", &CS::methodFlags,
               Method::reverseImage),
    SettingBit("--separate-shapes", S::conversion, "shapes share their boundaries", &CS::optionFlags,
               Option::separateShapes),
    SettingBit("--refine-curves", S::conversion, "follow the pixels closely (finer polygon, fitted curves)",
               &CS::fitFlags, FitOption::refineCurves),
    Text("", "--settings", "FILE", S::conversion, "a settings presets file (TS.SET layout)",
         &Options::settingsFile, "a file name"),
    Text("", "--preset", "NAME", S::conversion, "the preset of --settings to start from (default: Defaults)",
         &Options::preset, "a name"),
    RunSwitch("", "--downsample", S::conversion, "halve gray and color images (2:1) before converting",
              &Options::downsample),

    Special("", "--colors", "MODE", S::color,
            "bw (black and white only) | limited | unlimited | custom |\n"
            "adaptive: all but bw posterize into areas of like color\n"
            "that share their boundaries (Outline only); adaptive is\n"
            "unlimited with the picture's own colors (clustered);\n"
            "with noise reduction, areas of nearly the same color,\n"
            "the slivers of soft edges and the smallest areas join\n"
            "their nearest neighbour",
            Pass::settings, TakeColors),
    Number("--complexity", "N", S::color, "how many sub-areas of color to tell apart, {range}",
           offsetof(CS, complexity), 1),
    Number("--max-colors", "N", S::color, "limited: the most colors kept, {range}", offsetof(CS, maxColors),
           1),
    Special("", "--noise-reduction", "R", S::color, "none | medium | max", Pass::settings,
            TakeNoiseReduction),
    SettingBit("--reduce-detail", S::color, "one code per 2 x 2 pixels (fewer, coarser areas)",
               &CS::optionFlags, Option::reduceDetail),
    SettingBit("--no-averaging", S::color, "each area takes its most common color, not the mean",
               &CS::colorFlags, ColorOption::averagingOff),
    Text("", "--custom-colors", "FILE", S::color,
         "custom: the colors to fill with (a color file; the 29\n"
         "built-in colors when none is given)",
         &Options::customColors, "a file name"),
    SettingBit("--tagged-only", S::color, "custom: only the tagged colors of the list", &CS::optionFlags,
               Option::taggedOnly),
    SettingBit("--tints", S::color, "custom: also the 10 % to 90 % tints of each color", &CS::colorFlags,
               ColorOption::generateTints),
    Number("--threshold", "P", S::color,
           "bw: {range}; the higher, the less of the sample range\n"
           "turns black (P percent of it stays white)",
           offsetof(CS, threshold), 1),
    Number("--contrast", "P", S::color,
           "bw: black where the local contrast exceeds P percent,\n"
           "{range} (instead of the threshold)",
           offsetof(CS, contrast), 1, nullptr, &CS::methodFlags, Method::contrast),
    Number("--boost", "P", S::color, "bw, with --contrast: boost the contrast by P percent, {range}",
           offsetof(CS, boost), 1, nullptr, &CS::methodFlags, Method::boost),
    RunSwitch("", "--print-colors", S::color,
              "process colors for a printing press: magenta boosted,\n"
              "written as CMYK (default: the picture's colors in every\n"
              "format, as the screen shows them)",
              &Options::printColors),
    Special("", "--levels", "B,G,W", S::color,
            "remap the tones first: black point 0 to 253, gamma\n"
            "0.10 to 9.99, white point 2 to 255 (at least B + 2)",
            Pass::settings, TakeLevels),

    RunSwitch("-q", "--quiet", S::other,
              "no progress bar and no lines for the files saved\n"
              "(failures are always reported)",
              &Options::quiet),
    CliOption{"-h", "--help", nullptr, S::other, "this text", Pass::run, Take::help},
};

// The option named `arg`, or nullptr.
const CliOption* FindOption(const std::string& arg) {
  for (const CliOption& opt : kCliOptions)
    if (arg == opt.longName || (*opt.shortName && arg == opt.shortName)) return &opt;
  return nullptr;
}

// The range of a number option as the help and the usage message show it.
std::string RangeText(const CliOption& opt) {
  if (opt.range) return opt.range;
  const SettingRange& r = *SettingRangeAt(opt.field);
  return std::to_string(r.lo) + " to " + std::to_string(r.hi);
}

// The help text, from the table.
std::string HelpText() {
  constexpr size_t kColumn = 28;  // where the descriptions start
  std::string text = kHelpHead;
  for (int section = 0; section <= static_cast<int>(Section::other); ++section) {
    text += std::string("\n") + kSectionHeads[section];
    for (size_t i = 0; i < sizeof kCliOptions / sizeof kCliOptions[0]; ++i) {
      const CliOption& opt = kCliOptions[i];
      if (static_cast<int>(opt.section) != section || !opt.help) continue;
      std::string line = *opt.shortName ? std::string("  ") + opt.shortName + ", " : std::string(6, ' ');
      line += opt.longName;
      if (opt.value) line += std::string(" ") + opt.value;
      for (size_t k = i + 1; k < sizeof kCliOptions / sizeof kCliOptions[0] && !kCliOptions[k].help; ++k)
        line += std::string(", ") + kCliOptions[k].longName;
      std::string help = opt.help;
      size_t at = help.find("{range}");
      if (at != std::string::npos) help.replace(at, 7, RangeText(opt));
      if (!help.empty()) line += std::string(line.size() + 2 > kColumn ? 2 : kColumn - line.size(), ' ');
      for (size_t nl; (nl = help.find('\n')) != std::string::npos; help.erase(0, nl + 1))
        line += help.substr(0, nl + 1) + std::string(kColumn, ' ');
      text += line + help + "\n";
    }
  }
  return text + kHelpTail;
}

// Takes option `opt` named `name` with `value` (nullptr when the command line
// ends). 0 when taken, 2 after a usage message.
int TakeOption(const CliOption& opt, Options& o, const std::string& name, const char* value) {
  if (opt.value && !value)
    return opt.take == Take::text ? BadUsage((std::string("%s needs ") + opt.what).c_str(), name.c_str())
           : opt.pass == Pass::settings ? BadUsage("%s needs a value", name.c_str())
                                        : opt.special(o, name, value);
  ConversionSettings* s = gConvSettings;
  switch (opt.take) {
    case Take::help:
      break;
    case Take::text:
      o.*opt.text = value;
      break;
    case Take::runSwitch:
      o.*opt.runFlag = true;
      break;
    case Take::settingBit:
      s->*opt.bits = static_cast<uint8_t>(opt.on ? s->*opt.bits | opt.bit : s->*opt.bits & ~opt.bit);
      break;
    case Take::setting: {
      const SettingRange& range = *SettingRangeAt(opt.field);
      int32_t scaled;
      if (opt.scale == 1 ? !WholeValue(value, range, &scaled)
                         : !ScaledValue(value, opt.scale, range, &scaled)) {
        std::string what =
            name + " takes a " + (opt.scale == 1 ? "whole number" : "number") + " from " + RangeText(opt);
        return BadUsage("%s", what.c_str());
      }
      PutSetting(s, range, scaled);
      if (opt.bits) s->*opt.bits |= opt.bit;
      break;
    }
    case Take::special:
      return opt.special(o, name, value);
  }
  return 0;
}

// The color options that cannot go together, and the custom colors a
// "custom" conversion fills with. 0, or 2 after a usage message.
int ColorOptionsUsable(const Options& o) {
  const ConversionSettings* s = gConvSettings;
  if ((s->methodFlags & Method::boost) && !(s->methodFlags & Method::contrast))
    return BadUsage("--boost needs --contrast");
  if (s->optionFlags & Option::posterize) {
    if ((s->methodFlags & (Method::centerline | Method::lineRecognition | Method::reverseImage)) ||
        (s->optionFlags & Option::whiteLines))
      return BadUsage("--colors limited, unlimited and custom trace outlines only "
                      "(not with centerline, lines, --reverse or --white-lines)");
  }
  if (!o.customColors.empty()) {
    int kind = FileKindOf(o.customColors.c_str());
    int16_t file = kind == kFileRegular ? FileOpen(o.customColors.c_str(), kFileRead) : kNoFile;
    if (file == kNoFile) return BadUsage("cannot open the custom colors file '%s'", o.customColors.c_str());
    ClearCustomColors();
    Status read = ReadColorFile(file, nullptr, nullptr);
    FileClose(file);
    // The list holds 900 colors; what it could not take is said, not lost
    // without a word.
    if (!read.ok())
      fprintf(stderr, "tessary-cli: %s: %s Only the colors before that were read.\n", o.customColors.c_str(),
              LoadString(read.message));
    if (CustomColorCount() < 2) return BadUsage("the custom colors file '%s' holds fewer than two colors",
                                                o.customColors.c_str());
  } else if (CustomColorCount() == 0) {
    AddBuiltInColors();
  }
  // Tagged colors only with no color tagged would leave every area without a
  // color and the art empty.
  if ((s->optionFlags & Option::taggedOnly) && PosterizationModeOf(s, false) == kPosterCustom &&
      TaggedCustomColorCount() == 0)
    return BadUsage("--tagged-only: none of the custom colors is tagged");
  return 0;
}

// --levels: the samples of a gray or color image just opened go through
// the levels table.
void ApplyCommandLineLevels() {
  if (!gCommandLineLevels.apply || gImage->bitsPerSample == 1) return;
  uint8_t table[256];
  BuildLevelsTable(gCommandLineLevels.values, table);
  ApplyLevelsToSamples(table);
  DiscardLevelsUndo();
}

// Loads the presets file and starts the settings from the chosen preset.
// Conversion options given on the command line are applied afterwards.
int LoadPresetSettings(const Options& o) {
  int kind = FileKindOf(o.settingsFile.c_str());
  if (kind == kFileFolder) return BadUsage("the settings file '%s' is a folder", o.settingsFile.c_str());
  if (kind == kFileSpecial) return BadUsage("the settings file '%s' is not a regular file", o.settingsFile.c_str());
  int16_t file = FileOpen(o.settingsFile.c_str(), kFileRead);
  if (file == kNoFile) return BadUsage("cannot open the settings file '%s'", o.settingsFile.c_str());
  bool ok = ReadPrefsFile(file, true).ok();
  FileClose(file);
  // An invalid file says it is passed over for the defaults ("Invalid
  // settings file, using defaults."), and so the conversion goes on with
  // them; only a preset asked for by name cannot be had.
  if (!ok && o.preset.empty()) return 0;
  if (!ok) {
    fprintf(stderr, "tessary-cli: no preset named '%s': %s is not a valid settings file\n", o.preset.c_str(),
            o.settingsFile.c_str());
    return 2;
  }
  std::string name = o.preset.empty() ? LoadString(kStrDefaults) : o.preset;
  int index = FindPreset(name.c_str());
  if (index < 0) {
    std::string names;
    for (int i = 0; i < PresetCount(); ++i) names += std::string(names.empty() ? "" : ", ") + PresetAt(i)->name;
    fprintf(stderr, "tessary-cli: no preset named '%s' in %s (presets: %s)\n", name.c_str(),
            o.settingsFile.c_str(), names.c_str());
    return 2;
  }
  *gConvSettings = *PresetAt(index);
  return 0;
}

// ---------------------------------------------------------------------------
// Work.

// A private scratch folder, so that runs side by side never share the
// conversion's scratch files.
std::string gScratch;

void MakeScratchFolder() {
  std::string tmpl = std::string(TempFolder()) + "tessary-cli-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (mkdtemp(buf.data())) gScratch = std::string(buf.data()) + "/";
  memset(gPrefs->scratchFolder, 0, sizeof gPrefs->scratchFolder);
  CopyName(gPrefs->scratchFolder, gScratch.empty() ? TempFolder() : gScratch.c_str());
}

void RemoveScratchFolder() {
  if (gScratch.empty()) return;
  DeleteScratchStores();
  DeleteStaleScratchFiles(gScratch.c_str());
  FileDelete((gScratch + "clptmp").c_str());
  rmdir(gScratch.c_str());
}

const char* StatusText(int status) {
  switch (status) {
    case kItemSaved: return "saved";
    case kItemSkipped: return "skipped: the art file exists (use --replace)";
    case kItemOpenFailed: return "not converted: the image could not be opened or read";
    case kItemNoArt: return "not saved: no paths found";
    case kItemSaveFailed: return "not saved: the art could not be written";
    // The abort flag is also how a failed write or a conversion out of
    // memory ends the work; only Ctrl+C or a signal is a stop.
    case kItemStopped: return gInterrupted ? "stopped" : "failed";
    case kItemOutputIsInput: return "not converted: its art file would replace an input file";
    default: return "not converted: the output name is too long";
  }
}

// A path as the user typed it: inputs without a folder are listed as "./".
const char* Shown(const char* path) { return strncmp(path, "./", 2) == 0 ? path + 2 : path; }

void ItemDone(const BatchItemReport& r) {
  if (r.status == kItemSaved) {
    TakeHeld(false);
    Note("%s -> %s\n", Shown(r.source), Shown(r.output));
  } else if (r.status == kItemIncomplete) {
    ++gIncomplete;
    TakeHeld(false, true);
    Incomplete(Shown(r.source), Shown(r.output), r.droppedPaths);
  } else {
    ++gFailures;
    FileFailed(Shown(r.source), StatusText(r.status));
  }
}

// Why an input cannot be read, or nullptr for a regular file.
const char* InputProblem(const char* path) {
  switch (FileKindOf(path)) {
    case kFileMissing: return "not converted: no such file";
    case kFileFolder: return "not converted: it is a folder, not an image file";
    case kFileSpecial: return "not converted: it is not a regular file (a pipe or device)";
    default: return nullptr;
  }
}

// Refuses an output that would replace a folder, pipe or device, or one of
// the inputs. False after one line on standard error.
bool OutputAllowed(const std::string& output, const std::vector<std::string>& inputs) {
  int kind = FileKindOf(output.c_str());
  if (kind == kFileFolder || kind == kFileSpecial) {
    FileFailed(output.c_str(), kind == kFileFolder ? "not written: it is a folder"
                                               : "not written: it is a pipe or device, not a regular file");
    return false;
  }
  for (const std::string& input : inputs) {
    if (!input.empty() && SameFile(output.c_str(), input.c_str())) {
      fprintf(stderr, "tessary-cli: %s\n", FormatString(kStrOutputIsInput, output.c_str()).c_str());
      return false;
    }
  }
  return true;
}

// The item that no worker reached before a stop.
void NotRun(const char* source) {
  FileFailed(Shown(source), "not converted: the run was stopped");
  ++gFailures;
}

// In the parent: a line a worker told, and the count of an item's status.
void WorkerLine(const char* line) { Say(std::string(line) + "\n"); }
void WorkerCounted(int status) {
  if (status == kItemIncomplete) ++gIncomplete;
  else if (status != kItemSaved) ++gFailures;
}
// In a worker: what is left held after its last item.
void EndWorker() {
  TakeHeld(false);
  RemoveScratchFolder();
}

int gSelectCalls = 0;
int CliSelect() {
  // The list is built from the command line; after a stop or a Cancel the
  // entries left are reported and the run ends.
  if (gSelectCalls++ == 0) return BatchDuplicateCheck();
  for (int i = 0; i < BatchCount(); ++i) {
    const BatchEntry* e = BatchEntryAt(i);
    std::string path = std::string(e->folder) + e->name;
    FileFailed(Shown(path.c_str()), "not converted: the run was stopped");
    ++gFailures;
  }
  return 0;
}
int CliDestination() { return 1; }
// The end of a run of several files: the counts (each file not converted
// has had its line).
void CliRunEnded(const BatchTally& tally) {
  if (gQuiet || tally.converted + tally.skipped + tally.failed < 2) return;
  Say("tessary-cli: " + FormatString(kStrBatchSummary, tally.converted, tally.skipped, tally.failed) + "\n");
}
void CliToolbox(bool) {}

// Writes the open pixel image to `path` through the pixel image writers.
bool SaveImage(const std::string& path) {
  std::string ext = Extension(path);
  int16_t kind = ext == ".rvd" ? 1 : ext == ".tif" || ext == ".tiff" ? 3 : -1;
  if (kind < 0) {
    FileFailed(path.c_str(), "not written: the image is written as .rvd or .tif");
    return false;
  }
  // Names live in name buffers: a longer one is refused like a file that
  // cannot be written.
  Status written = path.size() < kNameBufferSize ? WritePixelImage(path.c_str(), kind) : Failed();
  ShowStatus(written);
  if (!written.ok()) FileFailed(path.c_str(), "not written: the image could not be written");
  return written.ok();
}

// One input file to one output file (or only the image with --save-image).
int ConvertFile(const Options& o, const std::string& input, const std::string& output) {
  if (const char* problem = InputProblem(input.c_str())) {
    FileFailed(input.c_str(), problem);
    return 1;
  }
  // No output may replace the image or the settings file read.
  for (const std::string* out : {&output, &o.saveImage})
    if (!out->empty() && !OutputAllowed(*out, {input, o.settingsFile})) return 1;
  if (input.size() >= kNameBufferSize || output.size() >= kNameBufferSize) {
    fprintf(stderr, "tessary-cli: the file name is longer than %d characters\n", kNameBufferSize - 1);
    return 1;
  }
  gHolding = true;
  if (!OpenImageFile(input.c_str(), output.empty() ? nullptr : output.c_str()).ok()) {
    FileFailed(o.inputs[0].c_str(), StatusText(kItemOpenFailed));
    gHolding = false;
    return 1;
  }
  bool ok = true;
  if (!o.saveImage.empty()) ok = SaveImage(o.saveImage);
  if (ok && !output.empty()) {
    int status = ConvertAndSaveArt(output.c_str());
    ok = status == kItemSaved || status == kItemIncomplete;
    if (status == kItemIncomplete) {
      ++gIncomplete;
      TakeHeld(false, true);
      Incomplete(o.inputs[0].c_str(), o.output.c_str(), gDocument->droppedPathCount);
    } else if (ok) {
      TakeHeld(false);
      Note("%s -> %s\n", o.inputs[0].c_str(), o.output.c_str());
    } else {
      FileFailed(o.inputs[0].c_str(), StatusText(status));
    }
  }
  TakeHeld(false);
  gHolding = false;
  CloseDocument();
  return !ok ? 1 : gIncomplete ? 3 : 0;
}

// --acquire list: each entry of the plug-ins with its sources.
void PrintSource(const char* name) { printf("    source %s\n", name); }

void ListAcquireEntries() {
  if (gDocument->acquireCount == 0) {
    char folder[kNameBufferSize];
    AcquirePluginFolder(folder);
    printf("no acquire plug-ins in %s\n", folder);
    return;
  }
  for (int i = 1; i <= gDocument->acquireCount; ++i) {
    const AcquireListEntry* e = AcquireEntry(i);
    printf("%d: %s (%s)\n", i, e->text, e->file);
    ListPluginSources(i, PrintSource);
    fflush(stdout);
  }
}

// --acquire N: the image acquired through entry N, then saved and
// converted as a file's would be.
int ConvertAcquired(const Options& o, int item) {
  for (const std::string* out : {&o.output, &o.saveImage})
    if (!out->empty() && !OutputAllowed(*out, {o.settingsFile})) return 1;
  const std::string name = "acquire " + o.acquire;
  gDocument->acquireQuiet = 1;
  memset(gDocument->acquireSource, 0, sizeof gDocument->acquireSource);
  strncpy(gDocument->acquireSource, o.source.c_str(), sizeof gDocument->acquireSource - 1);
  gHolding = true;
  Status acquired = RunAcquireItem(item);
  if (!acquired.ok()) {
    FileFailed(name.c_str(), acquired.kind == kStatusCancelled ? "not acquired: cancelled"
                             : acquired.kind == kStatusStopped ? "not acquired: stopped"
                                                               : "not acquired: the plug-in could not acquire an image");
    gHolding = false;
    return 1;
  }
  bool ok = true;
  if (!o.saveImage.empty()) ok = SaveImage(o.saveImage);
  if (ok && !o.output.empty()) {
    int status = ConvertAndSaveArt(o.output.c_str());
    ok = status == kItemSaved || status == kItemIncomplete;
    if (status == kItemIncomplete) {
      ++gIncomplete;
      TakeHeld(false, true);
      Incomplete(name.c_str(), o.output.c_str(), gDocument->droppedPathCount);
    } else if (ok) {
      TakeHeld(false);
      Note("%s -> %s\n", name.c_str(), o.output.c_str());
    } else {
      FileFailed(name.c_str(), StatusText(status));
    }
  }
  TakeHeld(false);
  gHolding = false;
  CloseDocument();
  return !ok ? 1 : gIncomplete ? 3 : 0;
}

// One input to one named output (or only the image with --save-image).
int ConvertOne(const Options& o) {
  // Standard input and output stand in for files of the scratch folder.
  const bool fromStdin = o.inputs[0] == "-", toStdout = o.output == "-";
  const std::string input = fromStdin ? gScratch + "standard-input" : o.inputs[0];
  const std::string output = toStdout ? gScratch + "standard-output" : o.output;
  if (fromStdin && (gScratch.empty() || !SpoolStandardInput(input))) {
    FileDelete(input.c_str());
    FileFailed("-", "not converted: nothing could be read from standard input");
    return 1;
  }
  int result = ConvertFile(o, input, output);
  if (toStdout && result != 1 && !CopyToStandardOutput(output)) {
    FileFailed("-", "not written: standard output is closed or full");
    result = 1;
  }
  if (fromStdin) FileDelete(input.c_str());
  if (toStdout) FileDelete(output.c_str());
  return result;
}

int ConvertBatch(const Options& o) {
  gPrefs->flags0 = static_cast<uint8_t>(o.outputDir.empty() ? gPrefs->flags0 | PrefFlag::batchToSourceFolder
                                                           : gPrefs->flags0 & ~PrefFlag::batchToSourceFolder);
  gPrefs->flags1 = static_cast<uint8_t>(o.replace ? gPrefs->flags1 | PrefFlag::batchReplaceFiles
                                                  : gPrefs->flags1 & ~PrefFlag::batchReplaceFiles);
  if (!o.outputDir.empty()) {
    std::string dir = o.outputDir;
    if (dir.back() != '/') dir += '/';
    if (dir.size() >= sizeof gDocument->batchDestFolder) return BadUsage("the output folder name is too long");
    if (!FolderWritable(dir.c_str())) return BadUsage("cannot write into the folder '%s'", o.outputDir.c_str());
    strcpy(gDocument->batchDestFolder, dir.c_str());
  }
  for (const std::string& input : o.inputs) {
    if (const char* problem = InputProblem(input.c_str())) {
      FileFailed(input.c_str(), problem);
      ++gFailures;
      continue;
    }
    size_t slash = input.rfind('/');
    std::string folder = slash == std::string::npos ? "./" : input.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    if (AddBatchEntry(folder.c_str(), name.c_str()).ok()) continue;
    bool listed = false;  // the same file named twice is converted once
    for (int i = 0; i < BatchCount(); ++i)
      listed = listed || (!strcmp(BatchEntryAt(i)->name, name.c_str()) &&
                          !strcmp(BatchEntryAt(i)->folder, folder.c_str()));
    if (!listed) {
      FileFailed(input.c_str(), "not converted: the name is too long");
      ++gFailures;
    }
  }
  gBatchHooks = BatchHooks{CliSelect, CliDestination, CliToolbox, ItemDone, nullptr, nullptr, CliRunEnded};
  if (o.jobs > 1 && BatchCount() > 1) {
    if (!BatchDuplicateCheck()) {
      ClearBatchList();
      return 1;
    }
    // Workers hold a file's warnings for its line, as one process does.
    gHolding = true;
    WorkerCallbacks callbacks{MakeScratchFolder, EndWorker, CliShowMessage, ItemDone,
                              WorkerLine,        WorkerCounted, NotRun, DrawBar, CliRunEnded};
    bool ran = RunBatchInWorkers(o.jobs, callbacks);
    gHolding = false;
    if (ran) return gFailures ? 1 : gIncomplete ? 3 : 0;
  }
  gHolding = true;
  RunBatch();
  gHolding = false;
  TakeHeld(false);
  ClearBatchList();
  return gFailures ? 1 : gIncomplete ? 3 : 0;
}

int Run(int argc, char** argv) {
  Options o;
  StartRecords();
  DefaultPrefsRecord(gPrefs);
  InstallBackend(PlatformBackend{CliShowMessage, CliBeep, CliProgress, CliPump});
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnInterrupt;
  // The stop is polled for, never taken from an interrupted system call:
  // calls restart, so that a plug-in's device read in progress (a scanner
  // library reading its pipe) does not fail and turn the stop into "could
  // not acquire an image". Our own loops retry on EINTR as well.
  sa.sa_flags = SA_RESTART;
  // Ctrl+C is the Stop button; a terminal hang-up or a termination request
  // stops the same way, so the scratch folder is always cleaned up.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  // First pass: the options of the run and the inputs; the settings options
  // (and their values) are passed over.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--") {
      for (++i; i < argc; ++i) o.inputs.push_back(argv[i]);
      break;
    }
    if (a.size() < 2 || a[0] != '-') {
      o.inputs.push_back(a);
      continue;
    }
    const CliOption* opt = FindOption(a);
    if (!opt) continue;  // told in the second pass
    if (opt->take == Take::help) {
      fputs(HelpText().c_str(), stdout);
      return 0;
    }
    if (opt->pass == Pass::run) {
      if (int r = TakeOption(*opt, o, a, next)) return r;
    }
    if (opt->value && next) ++i;
  }

  // Settings: the preset first, then the settings options over it, in their
  // order on the command line.
  if (!o.preset.empty() && o.settingsFile.empty()) return BadUsage("--preset needs --settings FILE");
  if (!o.settingsFile.empty()) {
    int r = LoadPresetSettings(o);
    if (r) return r;
  }
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") break;
    if (a.size() < 2 || a[0] != '-') continue;
    const CliOption* opt = FindOption(a);
    if (!opt) return BadUsage("unknown option '%s'", a.c_str());
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (opt->pass == Pass::settings) {
      if (int r = TakeOption(*opt, o, a, next)) return r;
    }
    if (opt->value && next) ++i;
  }
  *gConvSettingsEdit = *gConvSettings;
  if (!(gConvSettings->methodFlags & (Method::outline | Method::centerline | Method::lineRecognition)))
    return BadUsage("no conversion method chosen");
  if (int r = ColorOptionsUsable(o)) return r;

  // An acquisition stands for the input.
  int acquireItem = 0;
  if (!o.acquire.empty()) {
    if (!o.inputs.empty()) return BadUsage("--acquire takes no INPUT");
    ScanPlugins();
    if (o.acquire == "list") {
      ListAcquireEntries();
      FreePluginList();
      return 0;
    }
    char* end = nullptr;
    long n = strtol(o.acquire.c_str(), &end, 10);
    if (*end || n < 1 || n > gDocument->acquireCount)
      return BadUsage("--acquire takes list or an entry number from 1 to %s (--acquire list shows them)",
                      std::to_string(gDocument->acquireCount).c_str());
    if (o.output.empty() && o.saveImage.empty()) return BadUsage("--acquire needs -o or --save-image");
    if (o.output == "-") return BadUsage("--acquire writes its art to a file (-o FILE)");
    acquireItem = static_cast<int>(n);
  } else if (!o.source.empty()) {
    return BadUsage("--source goes with --acquire");
  }

  if (o.inputs.empty() && !acquireItem) return BadUsage("no input file");
  // Standard input is one image; its art goes to standard output unless
  // -o (or --save-image alone) says otherwise.
  for (const std::string& input : o.inputs)
    if (input == "-" && o.inputs.size() > 1) return BadUsage("- (standard input) must be the only INPUT");
  if (!acquireItem && o.inputs[0] == "-" && o.output.empty() && o.saveImage.empty()) o.output = "-";
  bool single = !o.output.empty() || !o.saveImage.empty();
  if (single && o.inputs.size() > 1) return BadUsage("-o and --save-image take a single INPUT");
  if (!o.output.empty() && !o.outputDir.empty()) return BadUsage("-o and --output-dir exclude each other");
  if (!o.output.empty() && !o.saveImage.empty() &&
      (o.output == o.saveImage || SameFile(o.output.c_str(), o.saveImage.c_str())))
    return BadUsage("-o and --save-image name the same file");

  // The format: by name, else by the extension of -o.
  std::string format = o.format;
  if (!o.output.empty() && o.output != "-") {
    std::string ext = Extension(o.output);
    std::string byExt;
    for (const char* known : {"qv", "eps", "dxf", "svg", "pdf", "emf"})
      if (ext == std::string(".") + known) byExt = known;
    if (byExt.empty())
      return BadUsage("cannot tell the art format from '%s' (.qv .eps .dxf .svg .pdf .emf)", o.output.c_str());
    bool fits = format.empty() || format == byExt || (byExt == "eps" && format.rfind("eps", 0) == 0);
    if (!fits) return BadUsage("--format %s does not match the output file's extension", format.c_str());
    if (format.empty()) format = byExt;
  }
  if (format.empty()) format = "eps";
  if (!FormatCodes(format, &gPrefs->outputFormat, &gPrefs->previewKind))
    return BadUsage("unknown format '%s' (qv, eps, eps-bw, eps-color, dxf, svg, pdf, emf)", format.c_str());
  gDocument->Put(Flag::downsample2to1, o.downsample);
  if (o.printColors) gPrefs->flags1 |= PrefFlag::printColors;
  gDocument->givenResolution = o.resolution;
  gPrefs->maxMegapixels = static_cast<uint16_t>(o.maxMegapixels);
  gShellHooks.imageOpened = ApplyCommandLineLevels;

  gQuiet = o.quiet;
  gProgressBar = !o.quiet && isatty(STDERR_FILENO);
  MakeScratchFolder();
  *gPrefsEdit = *gPrefs;

  int result = acquireItem ? ConvertAcquired(o, acquireItem) : single ? ConvertOne(o) : ConvertBatch(o);
  FreePluginList();
  RemoveScratchFolder();
  return result;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
