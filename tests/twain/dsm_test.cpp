// Our data source manager over a fake scanning device: every triplet in
// every state 2 to 7 (an operation in the wrong state fails with
// TWCC_SEQERROR), capability negotiation, the memory transfer, the default
// source kept between sessions and the source's interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "plugins/twain/device.h"
#include "plugins/twain/dsm.h"
#include "plugins/twain/source_ui.h"

// The manager's devices and interface, which the library sets to SANE's and
// the Qt dialogs: here the fakes below.
const ScanDevices* gScanDevices = nullptr;
// SetUp points both of these at the fakes before every test, so the manager never reaches a real
// scanner or dialog.
const SourceUi* gSourceUi = nullptr;

namespace {

// ---------------------------------------------------------------------------
// A fake device: two devices; a frame of 20 x 10 pixels whose samples are
// (x + 3y + 50c), line art black where x + y is even.
struct Fake {
  // Set by FakeOpen and cleared by FakeClose; TearDown expects it false after DsmReset, so the
  // reset has to close any open device.
  bool open = false;
  // Set by FakeStart and cleared only by FakeCancel, not by reading the last row; TearDown
  // therefore also checks that DsmReset cancels an unfinished scan.
  bool scanning = false;
  int starts = 0;
  int cancels = 0;
  // The next frame row FakeRead produces; FakeStart puts it back to 0.
  int32_t row = 0;
  // The frame FakeStart last reported, which FakeRead uses for the row size and format.
  ScanFrame frame{};
} gFake;

bool FakeBegin() { return true; }
void FakeEnd() {}
int FakeCount() { return 2; }
const char* FakeName(int i) { return i == 0 ? "fake:0" : "fake:1"; }
// Starts each opened device in gray at depth 8, which is why the pixel type test finds gray
// current.
bool FakeOpen(const char*, ScanSettings* s, ScanLimits* l) {
  gFake.open = true;
  *s = ScanSettings{kScanGray, 8, 100, 0, 0, 50, 50};
  *l = ScanLimits{10, 600, 200, 300, true};
  return true;
}
void FakeClose() { gFake.open = false; }
bool FakeStart(const ScanSettings& s, ScanFrame* f) {
  int channels = s.mode == kScanColor ? 3 : 1;
  int depth = s.mode == kScanLineArt ? 1 : s.depth;
  // A line-art row of 20 one-bit pixels needs 3 bytes (20 / 8 rounded up); otherwise 20 x channels
  // x depth / 8, e.g. 20 for 8-bit gray and 60 for 8-bit color.
  int rowBytes = depth == 1 ? 3 : 20 * channels * depth / 8;
  // The same 20 x 10 frame goes to the caller and into gFake, where FakeRead reads its layout.
  gFake.frame = *f = ScanFrame{20, 10, rowBytes, depth, channels};
  gFake.scanning = true;
  gFake.row = 0;
  ++gFake.starts;
  return true;
}
// Writes up to `rows` rows back to back, rowBytes apart, and returns how many it wrote, so it
// returns fewer than asked, and 0 once all 10 rows are out.
int32_t FakeRead(uint8_t* out, int32_t rows) {
  const ScanFrame& f = gFake.frame;
  int32_t n = 0;
  for (; n < rows && gFake.row < f.height; ++n, ++gFake.row) {
    uint8_t* r = out + static_cast<size_t>(n) * f.rowBytes;
    // Zeroes the whole row first, so the padding bits of line art and the unused leading byte of a
    // 16-bit sample stay 0.
    memset(r, 0, static_cast<size_t>(f.rowBytes));
    for (int x = 0; x < f.width; ++x) {
      if (f.depth == 1) {
        // Bits are packed most significant first: x = 0 sets 0x80 of byte 0 and x = 9 sets 0x40 of
        // byte 1, so a set bit marks x + y even.
        if ((x + gFake.row) % 2 == 0) r[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        continue;
      }
      // Byte offset of channel c of pixel x is (x * channels + c) * bytesPerSample, and the value
      // goes in the sample's last byte; for 16-bit gray, x = 2 lands in byte 5.
      for (int c = 0; c < f.channels; ++c) r[(x * f.channels + c) * (f.depth / 8) + f.depth / 8 - 1] =
          static_cast<uint8_t>(x + 3 * gFake.row + 50 * c);
    }
  }
  return n;
}
void FakeCancel() {
  gFake.scanning = false;
  ++gFake.cancels;
}
// Positional initialization, so the functions must follow the field order of ScanDevices.
const ScanDevices kFake = {FakeBegin, FakeEnd, FakeCount, FakeName, FakeOpen, FakeClose, FakeStart, FakeRead, FakeCancel};

// A source interface that a test answers for.
struct FakeUi {
  bool available = true;
  bool shown = false;
  int answer = kUiWaiting;  // what the next poll says
  int chosen = 1;           // what the selection dialog picks (-1 cancels)
} gUi;
bool UiAvailable() { return gUi.available; }
// Records that the dialog is up and reports success.
bool UiShow(void*, const ScanSettings&, const ScanLimits&, const bool*) { return gUi.shown = true; }
// A one-shot answer: kUiScan also switches the settings to color, and the answer is then set back
// to kUiWaiting, so each answer is seen by exactly one poll.
int UiPoll(ScanSettings* s) {
  if (gUi.answer == kUiScan) s->mode = kScanColor;
  int a = gUi.answer;
  gUi.answer = kUiWaiting;
  return a;
}
void UiHide() { gUi.shown = false; }
// Ignores the list it is given and returns the index the test put in `chosen`.
int UiSelect(void*, const char* const*, int, int) { return gUi.chosen; }
const SourceUi kFakeUi = {UiAvailable, UiShow, UiPoll, UiHide, UiSelect};

class DsmTest : public ::testing::Test {
 public:
  // The fakes are reset before DsmReset so nothing from an earlier test leaks into the manager's
  // reset.
  void SetUp() override {
    gScanDevices = &kFake;
    gSourceUi = &kFakeUi;
    gFake = Fake{};
    gUi = FakeUi{};
    DsmReset();
    char folder[] = "/tmp/dsm_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    config_ = folder;
    // Anything the manager stores under the XDG config home goes into this test's own folder,
    // which TearDown deletes.
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    memset(&app_, 0, sizeof app_);
    strcpy(app_.ProductName, "Test");
  }
  // DsmReset runs before the checks, so the reset itself must close the device and stop any scan.
  void TearDown() override {
    DsmReset();
    EXPECT_FALSE(gFake.open);
    EXPECT_FALSE(gFake.scanning);
    system(("rm -rf " + config_).c_str());
  }

  // A null destination addresses the manager; every manager call here is DG_CONTROL.
  TW_UINT16 Manager(TW_UINT16 dat, TW_UINT16 msg, void* data) { return DSM_Entry(&app_, nullptr, DG_CONTROL, dat, msg, data); }
  TW_UINT16 Source(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return DSM_Entry(&app_, &source_, dg, dat, msg, data);
  }
  // Itself a manager call; it reads the condition code of the previous call, which the triplet
  // table shows as 0 after a success.
  TW_UINT16 Condition() {
    TW_STATUS status{};
    Manager(DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
  }
  TW_UINT16 OpenManager() { return Manager(DAT_PARENT, MSG_OPENDSM, &parent_); }
  // A zeroed identity names no product, so the manager opens its default source; the
  // default-source test relies on this.
  TW_UINT16 OpenSource() {
    memset(&source_, 0, sizeof source_);
    return Manager(DAT_IDENTITY, MSG_OPENDS, &source_);
  }
  TW_UINT16 Enable(bool ui) {
    TW_USERINTERFACE u{static_cast<TW_BOOL>(ui), 0, nullptr};
    return Source(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &u);
  }
  // Passes no platform event and returns the source's message through `message`.
  TW_UINT16 Event(TW_UINT16* message) {
    TW_EVENT e{nullptr, 0};
    TW_UINT16 rc = Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &e);
    *message = e.TWMessage;
    return rc;
  }
  // The buffer stays the application's and is passed as a plain pointer of `length` bytes.
  TW_UINT16 Block(TW_IMAGEMEMXFER* x, uint8_t* buffer, TW_UINT32 length) {
    memset(x, 0, sizeof *x);
    x->Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, length, buffer};
    return Source(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, x);
  }
  // Brings the manager to `state` (2 to 7) the ordinary way.
  void GoTo(int state) {
    // Every call starts from state 2, so each cell of the table is independent of the one before.
    DsmReset();
    TW_UINT16 m = 0;
    TW_IMAGEMEMXFER x;
    uint8_t buffer[40];
    TW_UINT16 rc[5] = {};
    if (state >= 3) rc[0] = OpenManager();
    if (state >= 4) rc[1] = OpenSource();
    if (state >= 5) rc[2] = Enable(false);
    // Without the interface the transfer is ready at once, so a DSEVENT is what moves to state 6.
    if (state >= 6) rc[3] = Event(&m) == TWRC_DSEVENT ? TWRC_SUCCESS : TWRC_FAILURE;
    // In the default 8-bit gray, 40 bytes hold 2 of the 200 bytes' 10 rows, so this block returns
    // success rather than done and leaves state 7.
    if (state >= 7) rc[4] = Block(&x, buffer, sizeof buffer);
    // Steps not taken stay zero-initialized, which is TWRC_SUCCESS, as the "0/0" cells show.
    for (TW_UINT16 r : rc) EXPECT_EQ(r, TWRC_SUCCESS);
    ASSERT_EQ(DsmState(), state);
  }

  TW_IDENTITY app_{};
  TW_IDENTITY source_{};
  void* parent_ = nullptr;
  std::string config_;
};

// Each triplet tried in each state 2 to 7: its return code, the condition
// code of a failure and the state after it.
TEST_F(DsmTest, EveryTripletInEveryState) {
  struct Row {
    const char* name;
    TW_UINT16 (*send)(DsmTest&);
    // Read "1/4>5" as return code 1, condition 4, state afterwards 5.
    const char* want[6];  // "rc/condition>state" in states 2..7
  } rows[] = {
      {"open manager", [](DsmTest& t) { return t.OpenManager(); },
       {"0/0>3", "1/11>3", "1/11>4", "1/11>5", "1/11>6", "1/11>7"}},
      {"close manager", [](DsmTest& t) { return t.Manager(DAT_PARENT, MSG_CLOSEDSM, &t.parent_); },
       {"1/11>2", "0/0>2", "1/11>4", "1/11>5", "1/11>6", "1/11>7"}},
      {"open source", [](DsmTest& t) { TW_IDENTITY id{}; return t.Manager(DAT_IDENTITY, MSG_OPENDS, &id); },
       {"1/11>2", "0/0>4", "1/4>4", "1/4>5", "1/4>6", "1/4>7"}},
      {"close source", [](DsmTest& t) { return t.Manager(DAT_IDENTITY, MSG_CLOSEDS, &t.source_); },
       {"1/11>2", "1/11>3", "0/0>3", "1/11>5", "1/11>6", "1/11>7"}},
      {"default source", [](DsmTest& t) { TW_IDENTITY id{}; return t.Manager(DAT_IDENTITY, MSG_GETDEFAULT, &id); },
       {"1/11>2", "0/0>3", "0/0>4", "0/0>5", "0/0>6", "0/0>7"}},
      {"enable", [](DsmTest& t) { return t.Enable(false); },
       {"1/11>2", "1/11>3", "0/0>5", "1/11>5", "1/11>6", "1/11>7"}},
      {"disable", [](DsmTest& t) { TW_USERINTERFACE u{}; return t.Source(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &u); },
       {"1/11>2", "1/11>3", "1/11>4", "0/0>4", "1/11>6", "1/11>7"}},
      {"event", [](DsmTest& t) { TW_UINT16 m; return t.Event(&m); },
       {"1/11>2", "1/11>3", "1/11>4", "4/0>6", "5/0>6", "5/0>7"}},
      {"image info", [](DsmTest& t) { TW_IMAGEINFO i; return t.Source(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &i); },
       {"1/11>2", "1/11>3", "1/11>4", "1/11>5", "0/0>6", "1/11>7"}},
      {"memory transfer", [](DsmTest& t) { TW_IMAGEMEMXFER x; uint8_t b[40]; return t.Block(&x, b, sizeof b); },
       {"1/11>2", "1/11>3", "1/11>4", "1/11>5", "0/0>7", "0/0>7"}},
      {"end transfer", [](DsmTest& t) { TW_PENDINGXFERS p{}; return t.Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &p); },
       {"1/11>2", "1/11>3", "1/11>4", "1/11>5", "0/0>5", "0/0>5"}},
      {"reset transfers", [](DsmTest& t) { TW_PENDINGXFERS p{}; return t.Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &p); },
       {"1/11>2", "1/11>3", "1/11>4", "1/11>5", "0/0>5", "1/11>7"}},
      {"memory sizes", [](DsmTest& t) { TW_SETUPMEMXFER s; return t.Source(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &s); },
       {"1/11>2", "1/11>3", "0/0>4", "0/0>5", "0/0>6", "1/11>7"}},
      {"set a capability",
       [](DsmTest& t) {
         // RGB is offered by the source, so the set succeeds in state 4.
         TW_ONEVALUE v{TWTY_UINT16, TWPT_RGB};
         TW_CAPABILITY c{ICAP_PIXELTYPE, TWON_ONEVALUE, &v};
         return t.Source(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
       },
       {"1/11>2", "1/11>3", "0/0>4", "1/11>5", "1/11>6", "1/11>7"}},
      {"get a capability",
       [](DsmTest& t) {
         TW_CAPABILITY c{ICAP_PIXELTYPE, 0, nullptr};
         TW_UINT16 rc = t.Source(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &c);
         // The container the call hands back is released here; free(nullptr) makes this harmless
         // when the call fails.
         free(c.hContainer);
         return rc;
       },
       {"1/11>2", "1/11>3", "0/0>4", "0/0>5", "0/0>6", "0/0>7"}},
  };
  for (const Row& row : rows) {
    for (int state = 2; state <= 7; ++state) {
      SCOPED_TRACE(std::string(row.name) + " in state " + std::to_string(state));
      GoTo(state);
      TW_UINT16 rc = row.send(*this);
      // Taken before DsmState, right after the triplet, so it reports that triplet's condition.
      TW_UINT16 condition = Condition();
      std::string got = std::to_string(rc) + "/" + std::to_string(condition) + ">" + std::to_string(DsmState());
      EXPECT_EQ(got, row.want[state - 2]);
    }
  }
}

TEST_F(DsmTest, ACallForAnotherSourceOrFromAnotherApplicationFails) {
  GoTo(4);
  TW_IDENTITY other = source_;
  // An Id no open source has.
  other.Id += 5;
  TW_SETUPMEMXFER s;
  EXPECT_EQ(DSM_Entry(&app_, &other, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &s), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADDEST);
  TW_IDENTITY stranger = app_;
  // An application identity that never opened the manager.
  stranger.Id = 77;
  EXPECT_EQ(DSM_Entry(&stranger, &source_, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &s), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADPROTOCOL);
}

TEST_F(DsmTest, SourcesAreListedAndOpenedByName) {
  GoTo(3);
  TW_IDENTITY id{};
  std::string names;
  // Walks the list until a call stops returning success; names come in FakeName order.
  for (TW_UINT16 rc = Manager(DAT_IDENTITY, MSG_GETFIRST, &id); rc == TWRC_SUCCESS;
       rc = Manager(DAT_IDENTITY, MSG_GETNEXT, &id))
    names += std::string(id.ProductName) + ";";
  EXPECT_EQ(names, "fake:0;fake:1;");
  memset(&source_, 0, sizeof source_);
  strcpy(source_.ProductName, "fake:1");
  ASSERT_EQ(Manager(DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_SUCCESS);
  EXPECT_EQ(source_.Id, 2u);
  ASSERT_EQ(Manager(DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_SUCCESS);
  memset(&source_, 0, sizeof source_);
  strcpy(source_.ProductName, "nowhere:0");
  // An unknown device name fails with TWCC_NODS rather than opening anything.
  EXPECT_EQ(Manager(DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_NODS);
}

TEST_F(DsmTest, TheChosenSourceIsTheDefaultOfTheNextSession) {
  GoTo(3);
  TW_IDENTITY id{};
  ASSERT_EQ(Manager(DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "fake:0");
  gUi.chosen = 1;
  ASSERT_EQ(Manager(DAT_IDENTITY, MSG_USERSELECT, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "fake:1");
  // -1 cancels the dialog; the call returns TWRC_CANCEL and the default stays fake:1.
  gUi.chosen = -1;
  EXPECT_EQ(Manager(DAT_IDENTITY, MSG_USERSELECT, &id), TWRC_CANCEL);
  // DsmReset in GoTo does not lose the chosen default.
  GoTo(3);
  ASSERT_EQ(Manager(DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "fake:1");
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  EXPECT_STREQ(source_.ProductName, "fake:1");
}

TEST_F(DsmTest, PixelTypesAndDepthsAreNegotiated) {
  GoTo(4);
  // Only gray and color, gray current; color restricted to 8 bits.
  auto setEnum = [this](TW_UINT16 cap, std::initializer_list<TW_UINT16> items, int current) {
    // Enumeration header plus two bytes per 16-bit item; the string serves as a zeroed byte
    // buffer.
    std::string block(sizeof(TW_ENUMERATION) + 2 * items.size(), '\0');
    auto* e = reinterpret_cast<TW_ENUMERATION*>(block.data());
    e->ItemType = TWTY_UINT16;
    e->NumItems = static_cast<TW_UINT32>(items.size());
    e->CurrentIndex = static_cast<TW_UINT32>(current);
    memcpy(e->ItemList, items.begin(), 2 * items.size());
    TW_CAPABILITY c{cap, TWON_ENUMERATION, e};
    return Source(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
  };
  // Prints each item, marking the current one with "*", so "0 1* 2 " means 0, 1 and 2 with 1
  // current.
  auto get = [this](TW_UINT16 cap, std::string* list) {
    TW_CAPABILITY c{cap, 0, nullptr};
    TW_UINT16 rc = Source(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c);
    auto* e = static_cast<TW_ENUMERATION*>(c.hContainer);
    list->clear();
    // A failed call leaves no container, and the list stays empty.
    for (TW_UINT32 i = 0; e && i < e->NumItems; ++i) {
      TW_UINT16 v;
      memcpy(&v, e->ItemList + 2 * i, 2);
      *list += std::to_string(v) + (i == e->CurrentIndex ? "*" : "") + " ";
    }
    free(c.hContainer);
    return rc;
  };
  std::string list;
  ASSERT_EQ(get(ICAP_PIXELTYPE, &list), TWRC_SUCCESS);
  // In TWAIN, 0, 1 and 2 are black-and-white, gray and RGB; gray is current.
  EXPECT_EQ(list, "0 1* 2 ");
  ASSERT_EQ(setEnum(ICAP_PIXELTYPE, {TWPT_RGB}, 0), TWRC_SUCCESS);
  ASSERT_EQ(setEnum(ICAP_BITDEPTH, {8, 4}, 0), TWRC_SUCCESS);
  ASSERT_EQ(get(ICAP_BITDEPTH, &list), TWRC_SUCCESS);
  // With only RGB allowed, depth 4 is dropped and 8 is left.
  EXPECT_EQ(list, "8* ");
  ASSERT_EQ(setEnum(ICAP_PIXELTYPE, {TWPT_GRAY, TWPT_RGB, TWPT_CMYK}, 0), TWRC_SUCCESS);
  ASSERT_EQ(get(ICAP_PIXELTYPE, &list), TWRC_SUCCESS);
  // CMYK is filtered out of a list that still has offered types, whereas a list of only CMYK fails
  // below.
  EXPECT_EQ(list, "1* 2 ");
  // A type the source does not offer, and a transfer other than in memory.
  EXPECT_EQ(setEnum(ICAP_PIXELTYPE, {TWPT_CMYK}, 0), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  TW_ONEVALUE native{TWTY_UINT16, TWSX_NATIVE};
  TW_CAPABILITY mech{ICAP_XFERMECH, TWON_ONEVALUE, &native};
  // Only the memory transfer is accepted.
  EXPECT_EQ(Source(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &mech), TWRC_FAILURE);
  TW_CAPABILITY unknown{0x7777, 0, nullptr};
  EXPECT_EQ(Source(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &unknown), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADCAP);
}

// A line-art image without the interface: transfer ready at once, rows in
// blocks with their offsets, 0 = black (chocolate), done with the last
// block; then the source asks to be closed.
TEST_F(DsmTest, AnImageTravelsInBlocks) {
  GoTo(4);
  TW_ONEVALUE bw{TWTY_UINT16, TWPT_BW};
  TW_CAPABILITY c{ICAP_PIXELTYPE, TWON_ONEVALUE, &bw};
  ASSERT_EQ(Source(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c), TWRC_SUCCESS);
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  TW_UINT16 m = 0;
  // No interface was asked for, so the first event already reports the transfer ready.
  ASSERT_EQ(Event(&m), TWRC_DSEVENT);
  EXPECT_EQ(m, MSG_XFERREADY);
  TW_IMAGEINFO info{};
  ASSERT_EQ(Source(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(info.ImageWidth, 20);
  EXPECT_EQ(info.ImageLength, 10);
  EXPECT_EQ(info.PixelType, TWPT_BW);
  EXPECT_EQ(info.BitsPerPixel, 1);
  // Three bytes per 20-pixel row, so each block holds at most four rows.
  uint8_t buffer[12];  // four rows of 3 bytes
  TW_IMAGEMEMXFER x;
  std::string offsets;
  TW_UINT16 rc;
  int wrong = 0;
  // Keeps asking for blocks until the return is no longer success; the last block comes with
  // TWRC_XFERDONE.
  do {
    rc = Block(&x, buffer, sizeof buffer);
    offsets += std::to_string(x.YOffset) + "+" + std::to_string(x.Rows) + " ";
    for (TW_UINT32 r = 0; r < x.Rows; ++r)
      for (int px = 0; px < 20; ++px) {
        // Bits are taken most significant first, and a 0 bit counts as black.
        bool black = ((buffer[r * 3 + px / 8] >> (7 - px % 8)) & 1) == 0;
        // The fake sets a 1 bit where x + y is even, and here those pixels must read black, so the
        // bits reach the application inverted.
        wrong += black != ((px + x.YOffset + r) % 2 == 0);
      }
  } while (rc == TWRC_SUCCESS);
  EXPECT_EQ(rc, TWRC_XFERDONE);
  // 4 + 4 + 2 rows make the 10 rows of the frame.
  EXPECT_EQ(offsets, "0+4 4+4 8+2 ");
  EXPECT_EQ(wrong, 0);
  TW_PENDINGXFERS p{};
  ASSERT_EQ(Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &p), TWRC_SUCCESS);
  // One image only, so none is left pending.
  EXPECT_EQ(p.Count, 0);
  ASSERT_EQ(Event(&m), TWRC_DSEVENT);
  EXPECT_EQ(m, MSG_CLOSEDSREQ);
  // One scan served every block.
  EXPECT_EQ(gFake.starts, 1);
}

TEST_F(DsmTest, TheSourcesInterfaceScansOrCloses) {
  GoTo(4);
  gUi.available = false;
  // With no dialog available, asking for the interface fails instead of scanning without it.
  EXPECT_EQ(Enable(true), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_OPERATIONERROR);
  gUi.available = true;
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  EXPECT_TRUE(gUi.shown);
  TW_UINT16 m = 0;
  // While the dialog waits, events are not the source's.
  EXPECT_EQ(Event(&m), TWRC_NOTDSEVENT);
  gUi.answer = kUiScan;  // the person chose color and pressed Scan
  ASSERT_EQ(Event(&m), TWRC_DSEVENT);
  EXPECT_EQ(m, MSG_XFERREADY);
  TW_IMAGEINFO info{};
  ASSERT_EQ(Source(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(info.PixelType, TWPT_RGB);
  EXPECT_EQ(info.SamplesPerPixel, 3);
  TW_PENDINGXFERS p{};
  // Ending the transfer without reading rows cancels the scan on the device.
  ASSERT_EQ(Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &p), TWRC_SUCCESS);
  EXPECT_EQ(gFake.cancels, 1);  // the scan ended before its last row
  gUi.answer = kUiClosed;
  ASSERT_EQ(Event(&m), TWRC_DSEVENT);
  EXPECT_EQ(m, MSG_CLOSEDSREQ);
  TW_USERINTERFACE u{};
  // Disabling the source hides the dialog.
  ASSERT_EQ(Source(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &u), TWRC_SUCCESS);
  EXPECT_FALSE(gUi.shown);
}

}  // namespace
