// The main window and the start-up form in process: the program's folder is a test folder with a
// recording stand-in for Vellisk.DLL, the INI file a copy made by each test, and a foreign verb key
// marked for the static-verb cleanup.
#include "application/AppPaths.h"
#include "application/Loading.h"
#include "application/Main.h"
#include "ExceptionWatcher/hxException.h"
#include "classlib/core/SysUtils.h"
#include "classlib/gui/ComCtrls.h"
#include "classlib/gui/ExtCtrls.h"
#include "classlib/gui/Menus.h"
#include "controls/RXCtrls.h"
#include "model/DynamicMenu.h"
#include "model/FileTypeList.h"
#include "model/FileTypes.h"
#include "model/ShellExtReg.h"
#include "model/StaticItemsCleanup.h"
#include "model/StaticMenu.h"
#include "model/Utils.h"
#include "tests/app/Modal.h"
#include "tests/app/Boxes.h"
#include "tests/support/Files.h"
#include "tests/support/Gui.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns the folder of the running test executable. Callers append DLL names to it directly, so
// the result keeps its trailing separator.
std::string ModuleFolder() {
  char Path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, Path, MAX_PATH);
  return ExtractFilePath(Path);
}

// The recording DLL appends to this variable. The tests read it as one letter per call, in call
// order: U for an unregister and R for a register, so "UR" means an unregister and then a
// register. The buffer starts zeroed, so an unset variable reads as "".
std::string RegServerCalls() {
  char Buffer[256] = {};
  GetEnvironmentVariableA("CORVANE_REGSERVER_CALLS", Buffer, sizeof(Buffer));
  return Buffer;
}

// Opens the key read-only and closes it at once. Any failure to open, whatever its cause, counts
// as absent.
bool KeyExists(HKEY Root, const std::string& Path) {
  HKEY Key = nullptr;
  if (RegOpenKeyExA(Root, Path.c_str(), 0, KEY_READ, &Key) != ERROR_SUCCESS) return false;
  RegCloseKey(Key);
  return true;
}

// RegCreateKeyExA also creates any missing parent keys. The default value is written with its
// terminating null, hence size + 1. A failed creation ends only this helper, through gtest's fatal
// assertion, and the calling test goes on.
void SetKeyValue(HKEY Root, const std::string& Path, const std::string& Value) {
  HKEY Key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(Root, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr), ERROR_SUCCESS) << Path;
  RegSetValueExA(Key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), static_cast<DWORD>(Value.size() + 1));
  RegCloseKey(Key);
}

// Section of Text, from its header to the next one.
std::string SectionOf(const std::string& Text, const std::string& Section) {
  // The section runs from its header to the line break before the next "[" that starts a line, or
  // to the end of the text. Trailing line breaks are trimmed, so a section compares equal whether
  // or not it ends the file. Example: "[A]\r\nx=1\r\n[B]\r\n" with "A" gives "[A]\r\nx=1". A
  // missing header gives "".
  const size_t Start = Text.find("[" + Section + "]");
  if (Start == std::string::npos) return "";
  const size_t End = Text.find("\r\n[", Start);
  std::string Result = Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
  while (!Result.empty() && (Result.back() == '\n' || Result.back() == '\r')) Result.pop_back();
  return Result;
}

// A missing or unreadable file reads as "", so its sections are "" too.
std::string SectionText(const std::string& File, const std::string& Section) {
  return SectionOf(FileBytesOr(File, ""), Section);
}

// The file type of the tests' items: a type counts when an extension names it.
class TTestFileType : public ::testing::Environment {
public:
  // Runs once for the whole test binary, before any test. Each extension names a class key, and
  // each class key gets a description, so the program's file-type scan keeps both types.
  void SetUp() override {
    SetKeyValue(HKEY_CLASSES_ROOT, ".corvtest", "corvtestfile");
    SetKeyValue(HKEY_CLASSES_ROOT, "corvtestfile", "Corvane test file");
    SetKeyValue(HKEY_CLASSES_ROOT, ".corvtest2", "corvtestfile2");
    SetKeyValue(HKEY_CLASSES_ROOT, "corvtestfile2", "Corvane test file 2");
  }
  // Deleting the whole trees also removes any verb or handler keys that tests left under these
  // classes.
  void TearDown() override {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".corvtest");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "corvtestfile");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".corvtest2");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "corvtestfile2");
  }
};
// Registered during static initialisation, so the environment exists before tests run; gtest owns
// the pointer from then on.
const auto* const TestFileType = ::testing::AddGlobalTestEnvironment(new TTestFileType);

// A test folder as the program's folder, with the recording Vellisk.DLL.
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The rest of this setup opens windows, so a test without a display stops here.
    RequireDisplay();
    ASSERT_TRUE(Dir.Valid());
    // Points the program at the temporary folder, so the INI file, the log and the DLL all resolve
    // there.
    SetProgramFolder(Dir.Folder());
    // Each test starts with the recording DLL under the name the program loads. Tests that need
    // other behaviour copy another helper over it afterwards.
    ASSERT_TRUE(CopyFileA((ModuleFolder() + "helpers_regserver_good.dll").c_str(), Dir.File("Vellisk.DLL").c_str(), FALSE));
    // Clears the records, so a call made in an earlier test cannot show up in this one.
    for (const char* Name : RecordVariables) SetEnvironmentVariableA(Name, nullptr);
    Application->SetTitle(ProductTitle);
    // The process id in the verb and the caption keeps keys from separate test processes apart,
    // since they share HKEY_CLASSES_ROOT.
    Verb = "CorvaneTestVerb" + std::to_string(GetCurrentProcessId());
    Caption = "Corvane test " + std::to_string(GetCurrentProcessId());
    // The cleanup object is process-wide, so its list and marks are dropped before each test and
    // again after it.
    GetStaticItemsCleanup()->Reset();
  }
  void TearDown() override {
    // The window is destroyed before the pump, so messages sent during its destruction are handled
    // inside this test.
    delete Form;
    Form = nullptr;
    PumpUntilIdle(10, 500);
    GetStaticItemsCleanup()->Reset();
    // Static items are stored as verb keys named after their caption plus " (*)". These are the
    // keys a test can leave behind: the original caption, the renamed one, and the foreign verb.
    for (const std::string& Key : {"corvtestfile\\shell\\" + Caption + " (*)", "corvtestfile\\shell\\" + Caption + " 2 (*)",
                                   "corvtestfile\\shell\\" + Verb})
      RegDeleteTreeA(HKEY_CLASSES_ROOT, Key.c_str());
    // A foreign verb that was disabled is moved under this key in HKEY_CURRENT_USER, so it is
    // removed there as well.
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(DisabledStaticItemsKey) + "corvtestfile\\shell\\" + Verb).c_str());
    SetProgramFolder("");
    for (const char* Name : RecordVariables) SetEnvironmentVariableA(Name, nullptr);
  }
  // The stand-in's records: its calls, and when asked, a copy of a file and a key's presence at each.
  static constexpr const char* RecordVariables[] = {"CORVANE_REGSERVER_CALLS", "CORVANE_REGSERVER_INI",
                                                    "CORVANE_REGSERVER_KEY", "CORVANE_REGSERVER_KEYS"};
  // Asks the stand-in to record the INI file and the foreign verb's key at each call.
  void RecordWhatCallsSee() {
    // The DLL copies the INI file at each call to this path plus the call's index and letter;
    // IniAtCall reads those copies.
    SetEnvironmentVariableA("CORVANE_REGSERVER_INI", Ini().c_str());
    // The path is relative to HKEY_CLASSES_ROOT. The DLL records one character per call in
    // CORVANE_REGSERVER_KEYS; "11" in ApplyTable means the key existed at both calls.
    SetEnvironmentVariableA("CORVANE_REGSERVER_KEY", ("corvtestfile\\shell\\" + Verb).c_str());
  }
  // The INI file as the stand-in's call number Index (R or U) saw it.
  std::string IniAtCall(int Index, char Call) const { return FileBytesOr(Ini() + "." + std::to_string(Index) + Call, ""); }
  // Same read as RegServerCalls, for any of the record variables; an unset variable gives "".
  static std::string Variable(const char* Name) {
    char Buffer[256] = {};
    GetEnvironmentVariableA(Name, Buffer, sizeof(Buffer));
    return Buffer;
  }
  // The INI file beside the program folder, which the window picks at start-up when no other file
  // takes precedence.
  std::string Ini() const { return Dir.File("Corvane.ini"); }
  // The INI file with one static and one dynamic item for corvtestfile.
  void WriteIni(const std::string& Extra = "") {
    // The static item has index 0 and the dynamic one index 1; each section keeps its own Count.
    // The static caption is Caption, so its verb key is "corvtestfile\shell\" + Caption + " (*)".
    // Extra is appended after the dynamic section.
    WriteBytes(Ini(), "[Static Items]\r\nApplication0=notepad.exe\r\nParameters0=\"%1\"\r\nCaption0=" + Caption +
                          "\r\nChecked0=1\r\nFileType0=corvtestfile\r\nCount=1\r\n[Dynamic Items]\r\nParent1=0\r\n"
                          "Application1=notepad.exe\r\nParameters1=\"%1\"\r\nCaption1=Edit\r\nChecked1=1\r\n"
                          "FileType1=corvtestfile\r\nCount=1\r\n" + Extra);
  }
  void Open() {
    // Application owns the window, but the fixture deletes it itself in TearDown or in the tests.
    Form = new TfrmMain(Application);
    Form->Show();
    // Pumps until start-up work, including any message boxes, has run, so the tests can inspect
    // the loaded menus at once.
    PumpUntilIdle();
  }
  template <class T>
  T* Get(const std::string& Name) {
    return FindByName<T>(Form, Name);
  }
  TStaticMenuItem* StaticItem() {
    TStaticMenuItem* Found = nullptr;
    // Keeps the first item the walk visits and ignores the rest; the result is null when the
    // static menu is empty.
    Form->StaticMenu->ForEachItem([&](TStaticMenuItem* Item) { Found = Found ? Found : Item; });
    return Found;
  }
  TCustomMenuItem* DynamicItem() {
    // Skips top-level nodes without children and returns the first child of the first node that
    // has one. The dynamic_cast yields null if that child is not a TCustomMenuItem.
    TTreeItems* Root = Form->DynamicMenu->Items();
    for (int C = 0; C < Root->Count(); ++C)
      if (Root->GetItem(C)->Items()->Count() > 0) return dynamic_cast<TCustomMenuItem*>(Root->GetItem(C)->Items()->GetItem(0));
    return nullptr;
  }
  // Marks the foreign verb for disabling.
  void MarkForeignVerb() {
    // Creates a verb with a command that does not come from the INI file. The cleanup scan then
    // lists it as a static item of corvtestfile.
    SetKeyValue(HKEY_CLASSES_ROOT, "corvtestfile\\shell\\" + Verb + "\\command", "foreign.exe \"%1\"");
    // The scan ran before the key existed, so the list is dropped and read again.
    GetStaticItemsCleanup()->Reset();
    TStaticItems* Items = GetStaticItemsCleanup()->GetStaticItems("\\corvtestfile\\shell");
    for (int I = 0; I < Items->GetCount(); ++I)
      if (EndsWith(Items->GetItem(I)->KeyPath, "\\" + Verb)) Items->SetDisabled(I, true);
    // The mark must count as a pending change; Apply's enabled state and the save's cleanup step
    // depend on it.
    ASSERT_TRUE(GetStaticItemsCleanup()->Modified());
  }
  static bool EndsWith(const std::string& Text, const std::string& Tail) {
    // The size check comes first, so the offset passed to compare cannot wrap below zero. Example:
    // "a\b\V" ends with "\V".
    return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
  }
  bool ForeignVerbMoved() const {
    // Both halves must hold: gone from HKEY_CLASSES_ROOT and present under the disabled-items key.
    // A half-done move reads as false.
    return !KeyExists(HKEY_CLASSES_ROOT, "corvtestfile\\shell\\" + Verb) &&
           KeyExists(HKEY_CURRENT_USER, std::string(DisabledStaticItemsKey) + "corvtestfile\\shell\\" + Verb);
  }
  void SetExtensionBox(bool Checked) {
    // With Loading set, the box changes without a register or unregister call; the tests that
    // expect no recorded calls rely on this. Save still reads the box to decide whether to call
    // the DLL.
    Form->Loading = true;
    Get<TCheckBox>("chkShellExt")->SetChecked(Checked);
    Form->Loading = false;
  }

  TTempDir Dir;
  // Null whenever no window is open; TearDown deletes whatever is left here.
  TfrmMain* Form = nullptr;
  // Set in SetUp from the process id; the keys TearDown deletes are built from them.
  std::string Verb, Caption;
  TBoxAnswers Boxes;  // an unexpected box is cancelled, never left waiting
};

// ---------------------------------------------------------------------------------------------
// Start-up form

// The error box's text in a room of rows of 10 characters, 10 pixels each, 30 rows high.
TEST(ErrorBoxTextTest, FramesThatDoNotFitAreCountedAndTallLinesCut) {
  TErrorBoxRoom Room;
  Room.WrapWidth = 10;
  Room.LineHeight = 10;
  Room.MaxHeight = 500;
  // Rows are the line's length divided by 10 and rounded up, with at least one row for an empty
  // line, at 10 pixels each. Example: 70 characters give 7 rows, 70 pixels; 1000 characters give
  // 100 rows, 1000 pixels, which is over MaxHeight.
  Room.Height = [](const std::string& Line) { return 10 * std::max<int>(1, static_cast<int>((Line.size() + 9) / 10)); };
  // Every case uses the same exception, so the cases differ only in their message and frame count.
  const Exception E("Short");
  struct TCase {
    const char* Name;
    std::string Message;
    int Frames;      // in the trace
    int Shown;       // frame lines expected
    bool Cut;        // the first line ends in "..."
  };
  // A Shown of -1 means the frames cannot all fit, and some must be folded into the "(N more
  // frames not shown)" line. Only the 1000-character message is too tall by itself, so only that
  // case must be cut.
  const TCase Cases[] = {{"all fit", "Short.", 2, 2, false},
                         {"some fit", "Short.", 30, -1, false},
                         {"a message of seven rows", std::string(70, 'y'), 2, 2, false},
                         {"a long message", std::string(1000, 'x'), 30, -1, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TclStackFrames Trace;
    for (int I = 0; I < C.Frames; ++I) {
      auto Frame = std::make_unique<TclStackFrame>();
      Frame->Address = 0x100 + I;
      Frame->ModuleName = "C:\\m.exe";
      Frame->ProcName = "f";
      Trace.Add(std::move(Frame));
    }
    // FitErrorBoxText calls the builder with a count of frames to show. The test fixes only what
    // the chosen text must satisfy, not which counts were tried.
    const std::string Text = FitErrorBoxText(Room, [&](int Shown) {
      return C.Message + "\r\n" + ThxExceptionManager::FormatErrorMessage(E, &Trace, "x.dmp", Shown);
    });
    std::vector<std::string> Lines;
    // Splits on "\r\n". The last piece is taken whole when no break follows.
    for (size_t Begin = 0;;) {
      const size_t End = Text.find("\r\n", Begin);
      Lines.push_back(Text.substr(Begin, End == std::string::npos ? End : End - Begin));
      if (End == std::string::npos) break;
      Begin = End + 2;
    }
    int Height = 0, FrameLines = 0, Left = 0;
    for (const std::string& Line : Lines) {
      Height += Room.Height(Line);
      // The frame line shows the module without its folder, so "C:\m.exe" appears as "m.exe"; the
      // match counts frames that are shown.
      FrameLines += Line.find(": m.exe - f") != std::string::npos;
      // sscanf leaves Left untouched on lines that do not match, so Left ends as the count from
      // the fold line, or 0 when there is none.
      sscanf(Line.c_str(), "(%d more frames not shown)", &Left);
    }
    EXPECT_LE(Height, Room.MaxHeight) << Text;
    // Each frame must be either shown or counted in the fold line; none may be lost or counted
    // twice.
    EXPECT_EQ(FrameLines + Left, C.Frames) << Text;
    if (C.Shown >= 0) {
      EXPECT_EQ(FrameLines, C.Shown);
      EXPECT_EQ(Left, 0);
    } else {
      EXPECT_GT(Left, 0);
    }
    // The cut mark is three dots at the very end of the first line.
    const bool Cut = Lines[0].size() >= 3 && Lines[0].compare(Lines[0].size() - 3, 3, "...") == 0;
    EXPECT_EQ(Cut, C.Cut) << Lines[0];
    if (C.Cut) {
      // A cut message may fill at most 8 rows, 80 pixels here, leaving room in the 500 pixels for
      // frames.
      EXPECT_LE(Room.Height(Lines[0]), 8 * Room.LineHeight);
      // The cut line must be an exact prefix of the message, with no other change.
      EXPECT_EQ(Lines[0].substr(0, Lines[0].size() - 3), C.Message.substr(0, Lines[0].size() - 3));
    }
  }
}

TEST(LoadingTest, StatusLinePaintsOnlyAfterMoreThan60Ms) {
  RequireDisplay();
  // The status clock is in days, as the conversion below uses 86,400,000 ms per day.
  double Now = 45000.0;
  // The clock is replaced, so whether a status paints depends only on the steps below and not on
  // real time.
  SetStatusClock([&] { return Now; });
  // frmLoading is still null here, so the call must return without creating or touching a form.
  ShowStatus("Nothing");  // no start-up form: nothing happens
  frmLoading = new TfrmLoading(Application);
  PumpUntilIdle();
  auto* Label = FindByName<TLabel>(frmLoading, "lblLoading");
  ASSERT_NE(Label, nullptr);
  EXPECT_EQ(Label->Caption(), "Initializing...");
  // Starts the span since the last pump from the current clock value, so the first case counts
  // from here.
  ResetStatusPump();
  struct TCase {
    double StepMs;
    bool Painted;
  };
  // The spans add up since the last pump: 10, 60 (not more than 60), 61, then 0, 59 and 260.
  const TCase Cases[] = {{10, false}, {50, false}, {1, true}, {0, false}, {59, false}, {201, true}};
  int Step = 0;
  for (const TCase& C : Cases) {
    // Converts milliseconds to days. The steps add up: 10, then 60, which is not more than 60,
    // then 61, which paints and restarts the span; then 0, 59, and 59 + 201 = 260, which paints.
    Now += C.StepMs / 86400000.0;
    // Gives the form an update region. An empty region after ShowStatus means the status pumped
    // paint messages.
    frmLoading->Invalidate();
    const std::string Text = "Step " + std::to_string(++Step);
    ShowStatus(Text);
    // ShowStatus always shows the text with "..." appended, whether or not it paints.
    EXPECT_EQ(Label->Caption(), Text + "...");
    RECT Update{};
    EXPECT_EQ(GetUpdateRect(frmLoading->Handle(), &Update, FALSE) == FALSE, C.Painted) << "after " << C.StepMs << " ms";
    // After a paint, the queue is drained, so leftover messages do not affect the next case's
    // update region.
    if (C.Painted) PumpUntilIdle(10, 200);
  }
  TWindowCapture(frmLoading->Handle()).SavePng("app_loading_form");
  Application->SetTitle("Corvane 2007 starting...");
  // Freeing the form clears frmLoading and drops the trailing " starting..." from the application
  // title.
  FreeLoadingForm();
  EXPECT_EQ(frmLoading, nullptr);
  EXPECT_EQ(Application->Title(), "Corvane 2007");
  ShowStatus("After");  // gone: nothing happens
  // Restores the real clock for later tests.
  SetStatusClock(nullptr);
}

TEST(LoadingTest, QuitTakenByThePaintPumpStaysQueued) {
  RequireDisplay();
  auto Form = std::make_unique<TForm>(Application);
  Form->Show();
  PumpUntilIdle();
  InvalidateRect(Form->Handle(), nullptr, TRUE);
  // The quit message is posted before the paint pump runs, so the pump meets it while looking for
  // paint messages.
  PostQuitMessage(7);
  PumpPaintMessages();
  MSG Msg;
  // The pump must put the quit message back with its exit code; otherwise the main loop would
  // never see the quit.
  ASSERT_TRUE(PeekMessageA(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(Msg.wParam, 7u);
}

// A window painted between the pump's look at its paint message and the taking of it (a message
// another thread sent can do that): the pump returns instead of waiting for the next paint.
HWND GPaintedAtFirstLook = nullptr;

// WH_GETMESSAGE also fires for a peek that does not remove the message. This hook validates the
// window at that first look, so the later removal finds no paint left. Clearing the global makes
// it act once only.
LRESULT CALLBACK PaintAtFirstLook(int Code, WPARAM Remove, LPARAM Param) {
  const MSG* Msg = reinterpret_cast<const MSG*>(Param);
  if (Code == HC_ACTION && GPaintedAtFirstLook && Msg->message == WM_PAINT && Msg->hwnd == GPaintedAtFirstLook) {
    ValidateRect(GPaintedAtFirstLook, nullptr);
    GPaintedAtFirstLook = nullptr;
  }
  // A null hook handle is accepted by CallNextHookEx, so the chain continues without keeping the
  // handle.
  return CallNextHookEx(nullptr, Code, Remove, Param);
}

TEST(LoadingTest, PaintGoneBeforeItIsTakenEndsThePump) {
  RequireDisplay();
  auto Form = std::make_unique<TForm>(Application);
  Form->Show();
  PumpUntilIdle();
  // The hook is limited to this thread, which is the one that runs the pump.
  HHOOK Hook = SetWindowsHookExA(WH_GETMESSAGE, PaintAtFirstLook, nullptr, GetCurrentThreadId());
  ASSERT_NE(Hook, nullptr);
  InvalidateRect(Form->Handle(), nullptr, TRUE);
  // Set after the invalidation and before the pump, so the hook acts on exactly the paint message
  // this invalidation produced.
  GPaintedAtFirstLook = Form->Handle();
  // A pump that waits is woken after 5 s by painting to do.
  const HWND Window = Form->Handle();
  HANDLE Done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // If the pump hangs, this thread invalidates the window after 5 s. That wakes the pump, so the
  // test fails on its time instead of hanging.
  std::thread Watchdog([&] {
    if (WaitForSingleObject(Done, 5000) == WAIT_TIMEOUT) InvalidateRect(Window, nullptr, TRUE);
  });
  const DWORD Start = GetTickCount();
  PumpPaintMessages();
  // Unsigned subtraction gives the right span even if the tick count wraps between the two reads.
  const DWORD Spent = GetTickCount() - Start;
  SetEvent(Done);
  Watchdog.join();
  CloseHandle(Done);
  UnhookWindowsHookEx(Hook);
  EXPECT_EQ(GPaintedAtFirstLook, nullptr);  // the hook saw the paint message
  // Cleared anyway, in case the hook never fired, so it cannot act in a later test.
  GPaintedAtFirstLook = nullptr;
  // 4000 ms is below the watchdog's 5000 ms, so a pump that only the watchdog woke fails here.
  EXPECT_LT(Spent, 4000u);
}

// ---------------------------------------------------------------------------------------------
// The frame

// The start-up form's status line through the main window's creation: every text in its order, the
// scan's for each type it reads and the icons' for each type it keeps.
TEST_F(MainWindowTest, StatusLineFollowsTheScan) {
  // The names are in alphabetical order; the test expects the scan to read them in this order.
  const std::vector<std::string> Fixture = {"corvstatusa", "corvstatusb", "corvstatusc"};
  for (const std::string& Type : Fixture) {
    HKEY Key = nullptr;
    // Each extension names a class of the same name, and each class key is created empty.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ("." + Type).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(Key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(Type.c_str()), static_cast<DWORD>(Type.size() + 1));
    RegCloseKey(Key);
    RegCreateKeyExA(HKEY_CLASSES_ROOT, Type.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr);
    RegCloseKey(Key);
  }
  // Destroyed on any exit from the test, including a failed ASSERT. It resets the clock, frees the
  // start-up form and deletes the fixture's keys. It holds a reference to Fixture, which is
  // declared earlier and so outlives it.
  struct TCleanup {
    const std::vector<std::string>& Types;
    ~TCleanup() {
      SetStatusClock(nullptr);
      FreeLoadingForm();
      for (const std::string& Type : Types) {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ("." + Type).c_str());
        RegDeleteTreeA(HKEY_CLASSES_ROOT, Type.c_str());
      }
    }
  } Cleanup{Fixture};
  // Created before the main window, so every status the window's creation sends lands on this
  // label.
  frmLoading = new TfrmLoading(Application);
  auto* Label = FindByName<TLabel>(frmLoading, "lblLoading");
  ASSERT_NE(Label, nullptr);
  // The clock is read once per status, after the text is set.
  std::vector<std::string> Shown;
  double Now = 45000.0;
  // Records the caption at each clock read and moves the clock one second forward. Every status is
  // then more than 60 ms after the last and paints.
  SetStatusClock([&] {
    Shown.push_back(Label->Caption());
    return Now += 1.0 / 86400.0;
  });
  Open();
  // The machine's other registered types also appear. The expected list is therefore built from
  // the lines actually seen, and their order is checked separately below.
  const std::vector<std::string> Analyzed = [&] {
    std::vector<std::string> R;
    for (const std::string& Line : Shown)
      if (Line.rfind("Analyzing registered file type: ", 0) == 0) R.push_back(Line);
    return R;
  }();
  // Preparing, scanning, one line per type read, the end of the scan, one line per icon, ready.
  std::vector<std::string> Expected = {"Preparing application environment...", "Scanning file types..."};
  Expected.insert(Expected.end(), Analyzed.begin(), Analyzed.end());
  Expected.push_back("Ready to load registered file types' icons...");
  // One icon line for each type the list kept, in list order, between "Ready to load..." and
  // "Ready to start...".
  TFileTypes* Types = Form->FileTypes->FileTypes();
  ASSERT_GT(Types->Count(), 0);
  for (int I = 0; I < Types->Count(); ++I)
    Expected.push_back("Loading associated icon for " + Types->GetItem(I)->Name() + "...");
  Expected.push_back("Ready to start...");
  EXPECT_EQ(Shown, Expected);
  // The scan read the fixture's types in their order, each once.
  std::vector<std::string> FixtureLines;
  // Picks only the fixture's lines. Comparing the result with Fixture checks both that they come
  // in order and that each comes once.
  for (const std::string& Line : Analyzed)
    for (const std::string& Type : Fixture)
      if (Line == "Analyzing registered file type: " + Type + "...") FixtureLines.push_back(Type);
  EXPECT_EQ(FixtureLines, Fixture);
  for (const std::string& Type : Fixture) EXPECT_NE(Types->FindByName(Type), nullptr) << Type;
}

TEST_F(MainWindowTest, FrameCaptionPagesAndLimits) {
  Open();
  EXPECT_EQ(Form->Caption(), "Corvane 2007");
  // The window can be minimised but not maximised.
  const LONG_PTR Style = GetWindowLongPtrA(Form->Handle(), GWL_STYLE);
  EXPECT_TRUE(Style & WS_MINIMIZEBOX);
  EXPECT_FALSE(Style & WS_MAXIMIZEBOX);
  MINMAXINFO Info{};
  // The message is sent directly, and the form's handler fills in the minimum tracking size
  // checked below.
  SendMessageA(Form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info));
  EXPECT_EQ(Info.ptMinTrackSize.x, 593);
  EXPECT_EQ(Info.ptMinTrackSize.y, 382);
  const char* const Descriptions[] = {
      "Manages static items of file objects context menus.\r\nStatic menu items are stored in the registry and very easy to handle by File Manager.",
      "Manages dynamic items of file objects context menus.\r\nDynamic items require to load a shell extension DLL when menu is about to be displayed.",
      "Unused static menu items cleanup.\r\nStatic menu items are deleted permanently from the registry.",
      "Unused context menu extensions cleanup.\r\nShell extension entries are deleted permanently from the registry."};
  const char* const Pages[] = {"Static Items", "Submenu Items", "Static Items Cleanup", "Shell Extensions Cleanup"};
  auto* Pgc = Get<TPageControl>("pgcMain");
  ASSERT_EQ(Pgc->PageCount(), 4);
  for (int I = 0; I < 4; ++I) {
    Pgc->SetActivePageIndex(I);
    // The change handler is called by hand, so the description label follows the page chosen here.
    Form->pgcMainChange(Pgc);
    PumpUntilIdle();
    EXPECT_EQ(Pgc->Pages(I)->Caption(), Pages[I]);
    EXPECT_EQ(Get<TLabel>("lblTabDescr")->Caption(), Descriptions[I]);
    // The description label is kept 160 pixels narrower than the form.
    EXPECT_EQ(Get<TLabel>("lblTabDescr")->Width(), Form->Width() - 160);
    TWindowCapture(Form->Handle()).SavePng("app_main_page" + std::to_string(I));
  }
  EXPECT_EQ(Get<TCustomActionList>("alMain")->ActionCount(), 35);
  EXPECT_FALSE(Get<TButton>("btnApply")->Enabled());
}

// The screen rectangle of a window's client area.
RECT ClientOnScreen(HWND Wnd) {
  RECT R{};
  GetClientRect(Wnd, &R);
  // A RECT is two POINTs in a row, so one call maps both corners into screen coordinates.
  MapWindowPoints(Wnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&R), 2);
  return R;
}

bool Inside(const RECT& Inner, const RECT& Outer) {
  // Edges may touch. Right and bottom are exclusive on both rectangles, so they are compared with
  // <=.
  return Inner.left >= Outer.left && Inner.top >= Outer.top && Inner.right <= Outer.right && Inner.bottom <= Outer.bottom;
}

std::string ControlName(HWND Wnd) {
  TWinControl* C = FindControl(Wnd);
  char Class[64] = {};
  GetClassNameA(Wnd, Class, sizeof(Class));
  // Uses the component name when the window belongs to a named control; otherwise it uses the
  // window class in angle brackets. The result is only for failure messages.
  return C && !C->Name().empty() ? C->Name() : std::string("<") + Class + ">";
}

TEST_F(MainWindowTest, AtTheSmallestSizeEveryControlOfEveryPageLiesInsideTheWindow) {
  Open();
  // Sets the form to its minimum tracking size. The ASSERTs confirm the form accepted it, and did
  // not clamp it, before the layout is judged.
  Form->SetBounds(Form->Left(), Form->Top(), 593, 382);
  PumpUntilIdle();
  ASSERT_EQ(Form->Width(), 593);
  ASSERT_EQ(Form->Height(), 382);
  auto* Pgc = Get<TPageControl>("pgcMain");
  const RECT Window = ClientOnScreen(Form->Handle());
  for (int I = 0; I < 4; ++I) {
    SCOPED_TRACE(Pgc->Pages(I)->Caption());
    Pgc->SetActivePageIndex(I);
    Form->pgcMainChange(Pgc);
    PumpUntilIdle();
    // Walks visible windows recursively. A hidden child and all its descendants are skipped. Each
    // child must lie in its parent's client area and in the form's client area.
    std::function<void(HWND)> Check = [&](HWND Parent) {
      const RECT Client = ClientOnScreen(Parent);
      for (HWND Child = GetWindow(Parent, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(Child)) continue;
        RECT R{};
        // The window rectangle includes the child's border, so a border that sticks out also
        // fails.
        GetWindowRect(Child, &R);
        EXPECT_TRUE(Inside(R, Client)) << ControlName(Child) << " in " << ControlName(Parent) << ": " << R.left << ","
                                       << R.top << "-" << R.right << "," << R.bottom << " in " << Client.left << ","
                                       << Client.top << "-" << Client.right << "," << Client.bottom;
        EXPECT_TRUE(Inside(R, Window)) << ControlName(Child);
        Check(Child);
      }
    };
    // The walk starts at the page, so only the active page's controls and their descendants are
    // checked.
    Check(Pgc->Pages(I)->Handle());
    TWindowCapture(Form->Handle()).SavePng("app_main_smallest_page" + std::to_string(I));
  }
  // The Submenu header band: no two of its controls overlap.
  auto* Band = Get<TWinControl>("GradientPanel6");
  for (int A = 0; A < Band->ControlCount(); ++A)
    for (int B = A + 1; B < Band->ControlCount(); ++B) {
      TControl* P = Band->Controls(A);
      TControl* Q = Band->Controls(B);
      // Two controls are apart when one lies wholly left of, right of, above or below the other;
      // touching edges count as apart.
      const bool Apart = P->Left() + P->Width() <= Q->Left() || Q->Left() + Q->Width() <= P->Left() ||
                         P->Top() + P->Height() <= Q->Top() || Q->Top() + Q->Height() <= P->Top();
      EXPECT_TRUE(Apart) << P->Name() << " and " << Q->Name();
    }
}

// A drag of a window's edge: the press goes out alone, and the moves and the release only once
// the sizing loop has begun (WM_ENTERSIZEMOVE), so the loop finds them whatever the display's
// delays. Records what the form's thread did with the presses, for a failure's message.
class EdgeDrag {
public:
  // The hooks are plain callbacks without context, so they reach this object through Active. Only
  // one instance may exist at a time. Both hooks watch only the current thread.
  EdgeDrag(HWND Form, std::vector<INPUT> Rest) : Watched(Form), Rest(std::move(Rest)) {
    Active = this;
    Posted = SetWindowsHookExA(WH_GETMESSAGE, OnPosted, nullptr, GetCurrentThreadId());
    Sent = SetWindowsHookExA(WH_CALLWNDPROC, OnSent, nullptr, GetCurrentThreadId());
  }
  // Unhooks before clearing Active, so no callback can run with a null object mid-message.
  ~EdgeDrag() {
    UnhookWindowsHookEx(Posted);
    UnhookWindowsHookEx(Sent);
    Active = nullptr;
  }
  // Presses the left button where the pointer is; false when the input could not be sent.
  bool Press() {
    // A new press may start a new loop, so the remaining input will be sent again at the next
    // WM_ENTERSIZEMOVE.
    RestSent = false;
    const INPUT Down = ButtonInput(MOUSEEVENTF_LEFTDOWN);
    return SendInputTo(Watched, &Down, 1);
  }
  // After a press that started no loop: the button is let go.
  void Release() {
    // Once the loop has begun, Rest has already released the button, so a second release is not
    // sent.
    if (RestSent) return;
    INPUT Up = ButtonInput(MOUSEEVENTF_LEFTUP);
    SendInput(1, &Up, sizeof(INPUT));
    Lines += "release; ";
  }
  // "nothing" means no hooked message was seen at all, for example when the press never reached
  // the window.
  std::string Text() const { return Lines.empty() ? "nothing" : Lines; }

private:
  // Set by the constructor and cleared by the destructor; the hooks do nothing while it is null.
  static inline EdgeDrag* Active = nullptr;
  HWND Watched;
  // The moves and the final button release, sent from inside the sizing loop.
  std::vector<INPUT> Rest;
  bool RestSent = false;
  // Handles of the posted-message and the sent-message hook.
  HHOOK Posted, Sent;
  std::string Lines;
  // Each entry is the name, "(child)" when another window got the message, wParam, and the x,y
  // packed in lParam. The coordinates are cast to short so negative positions on other monitors
  // read correctly.
  void Add(const char* Name, HWND Wnd, WPARAM W, LPARAM L) {
    char Line[128];
    snprintf(Line, sizeof(Line), "%s%s %lu %d,%d; ", Name, Wnd == Watched ? "" : "(child)", static_cast<unsigned long>(W),
             static_cast<short>(LOWORD(L)), static_cast<short>(HIWORD(L)));
    try {  // called from the hooks: nothing may leave them
      Lines += Line;
    } catch (...) {
    }
  }
  static LRESULT CALLBACK OnPosted(int Code, WPARAM W, LPARAM L) {
    const auto* M = reinterpret_cast<const MSG*>(L);
    // Only messages taken off the queue are logged. A message that is only peeked at first is then
    // not recorded twice.
    if (Code == HC_ACTION && W == PM_REMOVE && Active) {
      if (M->message == WM_NCLBUTTONDOWN) Active->Add("NCLBUTTONDOWN", M->hwnd, M->wParam, M->lParam);
      if (M->message == WM_NCLBUTTONDBLCLK) Active->Add("NCLBUTTONDBLCLK", M->hwnd, M->wParam, M->lParam);
      if (M->message == WM_LBUTTONDOWN) Active->Add("LBUTTONDOWN", M->hwnd, M->wParam, M->lParam);
      if (M->message == WM_LBUTTONUP) Active->Add("LBUTTONUP", M->hwnd, M->wParam, M->lParam);
    }
    return CallNextHookEx(nullptr, Code, W, L);
  }
  static LRESULT CALLBACK OnSent(int Code, WPARAM W, LPARAM L) {
    const auto* M = reinterpret_cast<const CWPSTRUCT*>(L);
    // Sent messages are logged only for the form itself, not for its children.
    if (Code == HC_ACTION && Active && M->hwnd == Active->Watched) {
      if (M->message == WM_SYSCOMMAND) Active->Add("SYSCOMMAND", M->hwnd, M->wParam, M->lParam);
      if (M->message == WM_EXITSIZEMOVE) Active->Add("EXITSIZEMOVE", M->hwnd, 0, 0);
      // The sizing loop runs on this thread and sends WM_ENTERSIZEMOVE as it starts. Input sent
      // from here is read by that loop, however late it began.
      if (M->message == WM_ENTERSIZEMOVE) {
        Active->Add("ENTERSIZEMOVE", M->hwnd, 0, 0);
        if (!Active->RestSent) {
          Active->RestSent = true;
          SendInput(static_cast<UINT>(Active->Rest.size()), Active->Rest.data(), sizeof(INPUT));
        }
      }
    }
    return CallNextHookEx(nullptr, Code, W, L);
  }
};

TEST_F(MainWindowTest, ApplyIsPaintedWholeAfterTheWindowsEdgeIsDragged) {
  Open();
  // Input goes to the foreground window, so the drag needs the form in front.
  ASSERT_TRUE(BringToForeground(Form->Handle()));
  PumpUntilIdle();
  RECT Frame{};
  GetWindowRect(Form->Handle(), &Frame);
  // The bottom right corner pulled in. A press lost on a loaded display is made again after the
  // double-click time (a second press on the frame within it is a double click, which sizes nothing).
  const POINT From{Frame.right - 3, Frame.bottom - 3};
  // The moves pull the corner 25 pixels left and 12 up, and the button is then released.
  EdgeDrag Drag(Form->Handle(), {PointerInput({From.x - 10, From.y - 5}), PointerInput({From.x - 20, From.y - 10}),
                                 PointerInput({From.x - 25, From.y - 12}), ButtonInput(MOUSEEVENTF_LEFTUP)});
  RECT After = Frame;
  // At most three tries, and only while the width is unchanged; a resize on the first try skips
  // the rest.
  for (int Try = 0; Try < 3 && After.right - After.left == Frame.right - Frame.left; ++Try) {
    SCOPED_TRACE("drag " + std::to_string(Try + 1));
    // Waits past the double-click time, so the next press does not count as a double click on the
    // frame.
    if (Try > 0) PumpUntilIdle(GetDoubleClickTime() + 100, GetDoubleClickTime() + 3000);
    ASSERT_TRUE(MovePointerTo(Form->Handle(), From));
    ASSERT_TRUE(Drag.Press());
    PumpUntilIdle(100, 3000);
    Drag.Release();
    PumpUntilIdle(100, 3000);
    GetWindowRect(Form->Handle(), &After);
  }
  EXPECT_LT(After.right - After.left, Frame.right - Frame.left) << "the window was not resized; it saw: " << Drag.Text();
  auto* Apply = Get<TWinControl>("btnApply");
  // Reads every client pixel of Apply, row by row, so two captures can be compared exactly.
  auto Pixels = [&](const TWindowCapture& Shot) {
    std::vector<COLORREF> Result;
    for (int Y = 0; Y < Apply->Height(); ++Y)
      for (int X = 0; X < Apply->Width(); ++X) Result.push_back(Shot.ClientPixel(Apply->Handle(), X, Y));
    return Result;
  };
  const TWindowCapture AsLeft(Form->Handle(), false);
  AsLeft.SavePng("app_main_after_resize");
  const TWindowCapture Redrawn(Form->Handle());
  // The capture saved as the after-resize image must match the second capture pixel for pixel over
  // Apply.
  EXPECT_EQ(Pixels(AsLeft), Pixels(Redrawn));
}

TEST_F(MainWindowTest, OnlyTheFocusedFieldLooksSunken) {
  WriteIni();
  Open();
  auto* Pgc = Get<TPageControl>("pgcMain");
  // Page 1 holds the dynamic menu and its details panel.
  Pgc->SetActivePageIndex(1);
  Form->pgcMainChange(Pgc);
  SetExtensionBox(true);
  ASSERT_NE(DynamicItem(), nullptr);
  // Focusing a dynamic item fills the details panel that holds the edit.
  DynamicItem()->Focus();
  PumpUntilIdle();
  auto* Details = Get<TWinControl>("pnlDynamicDetails");
  auto* Edit = Get<TWinControl>("edXParameters");
  // The details panel's edge, and the frame just outside the edit.
  auto Edge = [&](const TWindowCapture& Shot) {
    std::vector<COLORREF> Pixels;
    for (int X = 0; X < Details->Width(); X += 3) Pixels.push_back(Shot.ClientPixel(Details->Handle(), X, 0));
    for (int Y = 0; Y < Details->Height(); Y += 3) Pixels.push_back(Shot.ClientPixel(Details->Handle(), 0, Y));
    return Pixels;
  };
  auto FrameTop = [&](const TWindowCapture& Shot) {
    // Two pixels above the edit's client area lie in the frame just outside it.
    return Shot.ClientPixel(Edit->Handle(), Edit->Width() / 2, -2);
  };
  Form->SetActiveControl(Get<TWinControl>("tvXMenu"));
  PumpUntilIdle();
  const TWindowCapture TreeFocused(Form->Handle());
  Form->SetActiveControl(Edit);
  PumpUntilIdle();
  ASSERT_EQ(GetFocus(), Edit->Handle());
  const TWindowCapture EditFocused(Form->Handle());
  EditFocused.SavePng("app_main_focused_field");
  // The panel's edge looks the same whichever control has the focus. Only the frame around the
  // focused edit turns to the button shadow colour.
  EXPECT_EQ(Edge(EditFocused), Edge(TreeFocused));
  EXPECT_EQ(FrameTop(EditFocused), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_NE(FrameTop(TreeFocused), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(MainWindowTest, IniBesideTheProgramGetsThePlacementAtClose) {
  Open();
  EXPECT_EQ(Form->IniFileName(), Dir.File("Corvane.ini"));
  // Closing writes the window placement under [Corvane] in the INI file beside the program.
  Form->Close();
  PumpUntilIdle();
  EXPECT_NE(FileBytesOr(Ini(), "").find("[Corvane]"), std::string::npos);
  EXPECT_EQ(RegServerCalls(), "");  // start-up and closing call no export
}

TEST_F(MainWindowTest, ZU2001InTheWindowsFolderTakesEverything) {
  const std::string Windows = GetWindowsFolder() + "ZU2001.ini";
  // The file must be absent before the test, so the test neither overwrites nor deletes a file
  // that was already there.
  ASSERT_FALSE(FileExists(Windows));
  WriteIni();
  ASSERT_TRUE(CopyFileA(Ini().c_str(), Windows.c_str(), FALSE));
  // Without the local file, the loaded items can only have come from the Windows folder.
  DeleteFileA(Ini().c_str());
  // Deletes the Windows-folder file on any exit from the test.
  struct TRemove {
    std::string File;
    ~TRemove() { DeleteFileA(File.c_str()); }
  } Remove{Windows};
  Open();
  EXPECT_EQ(Form->IniFileName(), Windows);
  ASSERT_NE(DynamicItem(), nullptr);  // loaded from there
  DynamicItem()->SetCaption("Edited");
  SetExtensionBox(false);
  SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
  Form->Close();
  PumpUntilIdle();
  // The edited section and the placement both go to the Windows-folder file, and no local file is
  // made.
  EXPECT_NE(SectionText(Windows, "Dynamic Items").find("Caption1=Edited"), std::string::npos);
  EXPECT_NE(FileBytesOr(Windows, "").find("[Corvane]"), std::string::npos);
  EXPECT_FALSE(FileExists(Ini()));
}

TEST_F(MainWindowTest, ShellExtBoxFollowsTheClassKey) {
  const std::string ClassKey = "CLSID\\" + GUIDToString(ShellExtClassID);
  // The original state is remembered, and afterwards the class key is recreated with the default
  // value "restored" if it existed.
  const bool WasRegistered = KeyExists(HKEY_CLASSES_ROOT, ClassKey);
  // Each pass opens a new window, which reads the class key at start-up.
  for (bool Registered : {true, false}) {
    if (Registered)
      SetKeyValue(HKEY_CLASSES_ROOT, ClassKey, "test");
    else
      RegDeleteTreeA(HKEY_CLASSES_ROOT, ClassKey.c_str());
    Open();
    EXPECT_EQ(Get<TCheckBox>("chkShellExt")->Checked(), Registered);
    delete Form;
    Form = nullptr;
  }
  if (WasRegistered) SetKeyValue(HKEY_CLASSES_ROOT, ClassKey, "restored");
  EXPECT_EQ(RegServerCalls(), "");
}

// ---------------------------------------------------------------------------------------------
// Loading and the error log

TEST_F(MainWindowTest, LoadErrorsOfBothSectionsGoToOneLogAndOneQuestion) {
  // Both items name an unknown file type, and the dynamic item also has the invalid Checked value
  // 2.
  WriteBytes(Ini(), "[Static Items]\r\nApplication0=a.exe\r\nCaption0=" + Caption +
                        "\r\nChecked0=1\r\nFileType0=nosuchtype.corvane\r\nCount=1\r\n[Dynamic Items]\r\nParent1=0\r\n"
                        "Application1=b.exe\r\nCaption1=B\r\nChecked1=2\r\nFileType1=nosuchtype.corvane\r\nCount=1\r\n");
  // Static, so the captureless lambda, which converts to the function pointer type, can still
  // record what was opened.
  static std::vector<std::string> Opened;
  Opened.clear();
  // Routes the program's shell open through this recorder, so the log is not really opened. The
  // previous routine is put back after start-up.
  const TShellOpenProc Old = SetShellOpenProc([](HWND, const std::string& Operation, const std::string& File, int) -> INT_PTR {
    Opened.push_back(Operation + " " + File);
    return 42;
  });
  // Yes asks to view the log, which must result in exactly one open of log.txt.
  Boxes.Answer(IDYES, "app_box_log_question");
  Open();
  SetShellOpenProc(Old);
  ASSERT_EQ(Boxes.Boxes.size(), 1u);
  EXPECT_EQ(Boxes.Boxes[0].Caption, "Corvane 2007");
  EXPECT_EQ(Boxes.Boxes[0].Text,
            "There were some errors while loading menu items. Error log saved to \"log.txt\".\r\nDo you want to view the "
            "error log?\r\n\r\n\x95 Click \"Yes\" to view the error log;\r\n\x95 Click \"No\" to continue loading.");
  EXPECT_EQ(Opened, std::vector<std::string>{"open " + Dir.File("log.txt")});
  const std::string Log = FileBytesOr(Dir.File("log.txt"), "");
  char Date[64] = {};
  // The log's first line starts with the short date in the user's format, then a space.
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, Date, sizeof(Date));
  EXPECT_EQ(Log.rfind("Error log created: " + std::string(Date) + " ", 0), 0u) << Log;
  // After its first line, each header with the menu's own lines: the unknown type (both items moved
  // to the list's first type) and, for the dynamic item, the Checked value 2.
  ASSERT_NE(StaticItem(), nullptr);
  ASSERT_NE(DynamicItem(), nullptr);
  const std::string First = StaticItem()->GetFileType()->Description();
  EXPECT_EQ(DynamicItem()->GetFileType()->Description(), First);
  // Skips the first line, whose time part is not fixed.
  const std::string Rest = Log.substr(Log.find("\r\n") + 2);
  EXPECT_EQ(Rest, "Static items error log:\r\n"
                  "File type \"nosuchtype.corvane\" not found. Menu item \"" + Caption + "\" moved to category \"" +
                      First + "\".\r\n"
                  "Dynamic items error log:\r\n"
                  "File type \"nosuchtype.corvane\" not found. Menu item \"B\" moved to category \"" + First + "\".\r\n"
                  "Invalid value of \"Checked\" property for B menu item. Set to \"False\".\r\n");
  // The invalid value 2 loads as False.
  EXPECT_FALSE(DynamicItem()->Checked());
}

TEST_F(MainWindowTest, FolderThatCannotTakeTheLogShowsTheErrorAndLoadsBothMenus) {
  WriteBytes(Ini(), "[Static Items]\r\nApplication0=a.exe\r\nCaption0=" + Caption +
                        "\r\nChecked0=1\r\nFileType0=nosuchtype.corvane\r\nCount=1\r\n[Dynamic Items]\r\nParent1=0\r\n"
                        "Application1=b.exe\r\nCaption1=B\r\nChecked1=1\r\nFileType1=corvtestfile\r\nCount=1\r\n");
  // A folder named log.txt makes creating the log file fail.
  ASSERT_TRUE(CreateDirectoryA(Dir.File("log.txt").c_str(), nullptr));  // log.txt cannot be a file
  std::string Expected;
  // Creates the same stream the log would use, so the expected box text is the exact message that
  // failure produces.
  try {
    TFileStream Probe(Dir.File("log.txt"), fmCreate);
  } catch (Exception& E) {
    Expected = ErrorDisplayText(E.Message());
  }
  ASSERT_FALSE(Expected.empty());
  Boxes.Answer(IDOK, "app_box_error");
  Open();
  ASSERT_EQ(Boxes.Boxes.size(), 1u);
  // Only the error box appears, with no log question, and both menus still load.
  EXPECT_EQ(Boxes.Boxes[0].Text, Expected);
  EXPECT_NE(StaticItem(), nullptr);
  EXPECT_NE(DynamicItem(), nullptr);
}

TEST_F(MainWindowTest, LongHintLoadsWhole) {
  const std::string Hint(5000, 'h');
  WriteIni();
  std::string Text = FileBytesOr(Ini(), "");
  // Puts a 5000-character hint into the dynamic item, before its Checked line.
  Text.insert(Text.find("Checked1=1"), "Hint1=" + Hint + "\r\n");
  WriteBytes(Ini(), Text);
  Open();
  auto* Item = dynamic_cast<TDynamicMenuItem*>(DynamicItem());
  EXPECT_TRUE(Boxes.Boxes.empty());
  ASSERT_NE(Item, nullptr);
  // The hint is read back whole, with no box and no truncation.
  EXPECT_EQ(Item->Hint(), Hint);
}

// ---------------------------------------------------------------------------------------------
// Apply

TEST_F(MainWindowTest, ApplyTable) {
  // Static, Dynamic and Cleanup say which change is made; Extension is the box's state; Calls is
  // the expected record of DLL calls.
  struct TCase {
    const char* Name;
    bool Static, Dynamic, Cleanup, Extension;
    const char* Calls;
  };
  // The DLL is called only when the dynamic section changes with the extension on. Static changes
  // and the cleanup alone call nothing.
  const TCase Cases[] = {
      {"static only", true, false, false, true, ""},
      {"all three, extension on", true, true, true, true, "UR"},
      {"dynamic, extension off", false, true, false, false, ""},
      {"nothing", false, false, false, true, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case starts from a new INI file, empty records and a new window.
    WriteIni();
    SetEnvironmentVariableA("CORVANE_REGSERVER_CALLS", "");
    SetEnvironmentVariableA("CORVANE_REGSERVER_KEYS", "");
    RecordWhatCallsSee();
    Open();
    SetExtensionBox(C.Extension);
    const std::string Before = FileBytesOr(Ini(), "");
    const std::string NewCaption = Caption + " 2";
    if (C.Static) StaticItem()->SetCaption(NewCaption);
    if (C.Dynamic) DynamicItem()->SetCaption("Edited");
    if (C.Cleanup) MarkForeignVerb();
    PumpUntilIdle();
    // Apply is enabled by any of the three changes and disabled when there is none.
    EXPECT_EQ(Get<TButton>("btnApply")->Enabled(), C.Static || C.Dynamic || C.Cleanup);
    // Calls Save directly, without going through the button.
    Form->Save();
    EXPECT_EQ(RegServerCalls(), C.Calls);
    // The renamed verb key exists only when the static item was renamed and saved.
    EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, "corvtestfile\\shell\\" + NewCaption + " (*)"), C.Static);
    const std::string After = FileBytesOr(Ini(), "");
    EXPECT_EQ(SectionText(Ini(), "Dynamic Items").find("Caption1=Edited") != std::string::npos, C.Dynamic);
    if (!C.Dynamic) {
      // A section that was not changed must stay byte for byte as it was.
      EXPECT_EQ(SectionText(Ini(), "Dynamic Items"), SectionOf(Before, "Dynamic Items"));
    }
    if (!C.Static && !C.Dynamic) {
      EXPECT_EQ(After, Before);
    }
    if (C.Cleanup) {
      EXPECT_TRUE(ForeignVerbMoved());
    }
    // The copies show the order of the save. The static section is written before the unregister,
    // the dynamic one between the unregister and the register, and the cleanup runs after both
    // calls.
    if (std::string(C.Calls) == "UR") {
      // Unregistering saw the new static and the old dynamic section, registering both new; the
      // marked verb was still in place at both calls.
      const std::string AtUnregister = IniAtCall(0, 'U'), AtRegister = IniAtCall(1, 'R');
      EXPECT_NE(SectionOf(AtUnregister, "Static Items").find("Caption0=" + NewCaption), std::string::npos) << AtUnregister;
      EXPECT_EQ(SectionOf(AtUnregister, "Static Items"), SectionOf(After, "Static Items"));
      EXPECT_EQ(SectionOf(AtUnregister, "Dynamic Items"), SectionOf(Before, "Dynamic Items"));
      EXPECT_EQ(SectionOf(AtRegister, "Static Items"), SectionOf(After, "Static Items"));
      EXPECT_NE(SectionOf(AtRegister, "Dynamic Items").find("Caption1=Edited"), std::string::npos) << AtRegister;
      EXPECT_EQ(SectionOf(AtRegister, "Dynamic Items"), SectionOf(After, "Dynamic Items"));
      EXPECT_EQ(Variable("CORVANE_REGSERVER_KEYS"), "11");
    } else {
      EXPECT_EQ(Variable("CORVANE_REGSERVER_KEYS"), "");
    }
    PumpUntilIdle();
    EXPECT_FALSE(Get<TButton>("btnApply")->Enabled());
    EXPECT_FALSE(Form->Action("actApply")->Enabled());
    delete Form;
    Form = nullptr;
    // Removes the renamed key, so the next case starts without it.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("corvtestfile\\shell\\" + NewCaption + " (*)").c_str());
  }
}

TEST_F(MainWindowTest, MovedItemMovesTheBuiltExtensionsRegistration) {
  // This test uses the real built DLL, not the recording one, so real handler keys are written.
  ASSERT_TRUE(CopyFileA((ModuleFolder() + "Vellisk.dll").c_str(), Dir.File("Vellisk.DLL").c_str(), FALSE));
  const std::string ClassKey = "CLSID\\" + GUIDToString(ShellExtClassID);
  const bool WasRegistered = KeyExists(HKEY_CLASSES_ROOT, ClassKey);
  WriteIni();
  // Registering before start-up writes the handler key for corvtestfile and makes the window find
  // the extension on.
  RegisterServer(Dir.File("Vellisk.DLL"), raRegister);
  const std::string HandlerA = "corvtestfile\\shellex\\ContextMenuHandlers\\Corvane";
  const std::string HandlerB = "corvtestfile2\\shellex\\ContextMenuHandlers\\Corvane";
  ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, HandlerA));
  Open();
  ASSERT_TRUE(Get<TCheckBox>("chkShellExt")->Checked());
  TFileType* B = Form->FileTypes->FileTypes()->FindByName("corvtestfile2");
  ASSERT_NE(B, nullptr);
  // Moving the dynamic item to the second type must move the handler key with it on Apply.
  DynamicItem()->SetFileType(B);
  SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
  PumpUntilIdle();
  EXPECT_TRUE(Boxes.Boxes.empty());
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, HandlerB));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, HandlerA));
  // Unregisters the real DLL, so its keys do not outlive the test.
  RegisterServer(Dir.File("Vellisk.DLL"), raUnregister);
  if (WasRegistered) SetKeyValue(HKEY_CLASSES_ROOT, ClassKey, "restored");
}

TEST_F(MainWindowTest, FailedWriteStopsTheSaveAndApplyStaysEnabled) {
  WriteIni();
  Open();
  SetExtensionBox(false);
  StaticItem()->SetCaption(Caption + " 2");
  DynamicItem()->SetCaption("Edited");
  MarkForeignVerb();
  const std::string Before = FileBytesOr(Ini(), "");
  {
    // Another program holds the file: the writes fail.
    HANDLE Lock = CreateFileA(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Lock, INVALID_HANDLE_VALUE);
    Boxes.Boxes.clear();
    Boxes.Answer(IDOK);
    SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
    PumpUntilIdle();
    CloseHandle(Lock);
    // The failed save shows exactly one box.
    EXPECT_EQ(Boxes.Boxes.size(), 1u);
  }
  // The verb key goes back to its stored caption with the failed save.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "corvtestfile\\shell\\" + Caption + " 2 (*)"));
  // The renamed static key is taken back to the stored caption, and nothing else of the save
  // stays: the file, the cleanup and the DLL calls are all left untouched.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "corvtestfile\\shell\\" + Caption + " (*)"));
  EXPECT_EQ(FileBytesOr(Ini(), ""), Before);
  EXPECT_FALSE(ForeignVerbMoved());
  EXPECT_EQ(RegServerCalls(), "");
  // Apply stays enabled, so the same changes can be saved once the file is free.
  EXPECT_TRUE(Get<TButton>("btnApply")->Enabled());
  // The second Apply, with the file free, writes both sections and moves the foreign verb.
  SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
  PumpUntilIdle();
  EXPECT_NE(SectionText(Ini(), "Static Items").find("Caption0=" + Caption + " 2"), std::string::npos);
  EXPECT_NE(SectionText(Ini(), "Dynamic Items").find("Caption1=Edited"), std::string::npos);
  EXPECT_TRUE(ForeignVerbMoved());
  EXPECT_FALSE(Get<TButton>("btnApply")->Enabled());
}

// A renamed stored item and a deleted one, saved while another program holds the INI file: the
// keys stay as they were stored, and the next Apply after the file is free writes them.
TEST_F(MainWindowTest, AStaticSaveThatCannotWriteTheFilePutsTheVerbKeysBack) {
  const std::string Old = "corvtestfile\\shell\\" + Caption + " (*)";
  const std::string Renamed = "corvtestfile\\shell\\" + Caption + " 2 (*)";
  const std::string Other = "corvtestfile\\shell\\" + Verb + " (*)";
  // Read sharing still refuses writers, so both ways of holding the file make the write fail.
  for (DWORD Sharing : {DWORD(0), DWORD(FILE_SHARE_READ)}) {
    SCOPED_TRACE(Sharing == 0 ? "held without sharing" : "held for reading");
    // Each pass starts without the second item's key.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, Other.c_str());
    WriteIni();
    std::string Text = FileBytesOr(Ini(), "");
    // Replaces the static section's "Count=1\r\n", which is 9 characters long, with a second item
    // at index 1 and Count=2.
    Text.replace(Text.find("Count=1\r\n[Dynamic"), 9,
                 "Application1=other.exe\r\nParameters1=\"%1\"\r\nCaption1=" + Verb +
                     "\r\nChecked1=1\r\nFileType1=corvtestfile\r\nCount=2\r\n");
    WriteBytes(Ini(), Text);
    Open();
    ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, Other));
    const std::string Before = FileBytesOr(Ini(), "");
    StaticItem()->SetCaption(Caption + " 2");
    TStaticMenuItem* Deleted = nullptr;
    // Finds the second item by its caption; if several matched, the last one visited would win.
    Form->StaticMenu->ForEachItem([&](TStaticMenuItem* Item) { Deleted = Item->Caption() == Verb ? Item : Deleted; });
    ASSERT_NE(Deleted, nullptr);
    // Deleting the item removes it from the static menu, which is a pending deletion of its verb
    // key.
    delete Deleted;
    HANDLE Held = CreateFileA(Ini().c_str(), GENERIC_READ, Sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Held, INVALID_HANDLE_VALUE);
    Boxes.Boxes.clear();
    Boxes.Answer(IDOK);
    SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
    PumpUntilIdle();
    CloseHandle(Held);
    EXPECT_EQ(Boxes.Boxes.size(), 1u);
    // After the failed save, both the old key and the deleted item's key are back, and the renamed
    // key is gone.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, Old));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, Renamed));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, Other));
    EXPECT_EQ(FileBytesOr(Ini(), ""), Before);
    EXPECT_TRUE(Get<TButton>("btnApply")->Enabled());
    SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
    PumpUntilIdle();
    // The count stays at 1 because the second Apply succeeds without any box.
    EXPECT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, Old));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, Renamed));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, Other));
    // The renamed item is stored at index 0, with its Checked line right after its caption.
    EXPECT_NE(SectionText(Ini(), "Static Items").find("Caption0=" + Caption + " 2\r\nChecked0=1"), std::string::npos);
    EXPECT_FALSE(Get<TButton>("btnApply")->Enabled());
    delete Form;
    Form = nullptr;
    RegDeleteTreeA(HKEY_CLASSES_ROOT, Renamed.c_str());
  }
  RegDeleteTreeA(HKEY_CLASSES_ROOT, Other.c_str());
}

// An INI file held by another program through the start-up is not read as one without menu items:
// a warning, empty menus, and a question before a save replaces what the file holds.
TEST_F(MainWindowTest, AnIniFileHeldThroughStartUpIsNeitherReadAsEmptyNorOverwrittenUnasked) {
  WriteIni();
  std::string Text = FileBytesOr(Ini(), "");
  // 13 is the length of "Caption1=Edit".
  Text.replace(Text.find("Caption1=Edit"), 13, "Caption1=Dyn One");
  // Searches from the dynamic header, so the dynamic section's Count line is replaced, not the
  // static one.
  Text.replace(Text.find("Count=1\r\n", Text.find("[Dynamic Items]")), 9,
               "Parent2=0\r\nApplication2=notepad.exe\r\nParameters2=\"%1\"\r\nCaption2=Dyn Two\r\nChecked2=1\r\n"
               "FileType2=corvtestfile\r\nCount=2\r\n");
  WriteBytes(Ini(), Text);
  const std::string Before = FileBytesOr(Ini(), "");
  // Held through the whole start-up, so every read the loading tries fails.
  HANDLE Held = CreateFileA(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  Boxes.Answer(IDOK, "app_main_ini_unreadable");
  Open();
  CloseHandle(Held);
  ASSERT_EQ(Boxes.Boxes.size(), 1u);
  EXPECT_EQ(Boxes.Boxes[0].Caption, "Corvane 2007");
  EXPECT_EQ(Boxes.Boxes[0].Text, "Cannot read menu items from file \"" + Ini() + "\". " + SysErrorMessage(32) +
                                     "\r\nThe menus start empty; Corvane will ask before saving menu items to this file.");
  // Both menus start empty, no log is written, and Apply starts disabled.
  EXPECT_EQ(StaticItem(), nullptr);
  EXPECT_EQ(Form->DynamicMenu->Items()->Count(), 0);
  EXPECT_FALSE(FileExists(Dir.File("log.txt")));
  EXPECT_FALSE(Get<TButton>("btnApply")->Enabled());

  SetExtensionBox(true);
  // Adding a submenu is a change, so Apply becomes enabled and a save would replace the file's
  // items.
  Form->DynamicMenu->GetItems()->AddSubMenu()->SetCaption("Shown");
  PumpUntilIdle();
  const std::string Question = "Menu items could not be read from \"" + Ini() +
                               "\" at start-up.\r\nDo you want to replace the menu items stored in this file with the "
                               "ones shown?";
  // No: nothing is saved, neither by Apply nor by OK, which keeps the window.
  Boxes.Answer(IDNO, "app_main_ini_replace_question");
  SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
  PumpUntilIdle();
  Boxes.Answer(IDNO);
  SendMessageA(Get<TButton>("btnOk")->Handle(), BM_CLICK, 0, 0);
  PumpUntilIdle();
  // The close question's Yes, then No: the window stays.
  Boxes.Answer(IDYES);
  Boxes.Answer(IDNO);
  Form->Close();
  PumpUntilIdle();
  // The boxes are: the start-up warning, the question on Apply, the question on OK, the close
  // question, and the question from the close's Yes.
  ASSERT_EQ(Boxes.Boxes.size(), 5u);
  EXPECT_EQ(Boxes.Boxes[1].Text, Question);
  EXPECT_EQ(Boxes.Boxes[2].Text, Question);
  EXPECT_EQ(Boxes.Boxes[3].Text.rfind("Changes to menu items were made.", 0), 0u) << Boxes.Boxes[3].Text;
  EXPECT_EQ(Boxes.Boxes[4].Text, Question);
  EXPECT_TRUE(Form->Visible());
  // Every No left the file as it was and made no DLL calls.
  EXPECT_EQ(FileBytesOr(Ini(), ""), Before);
  EXPECT_EQ(RegServerCalls(), "");
  EXPECT_TRUE(Get<TButton>("btnApply")->Enabled());
  // Yes: written.
  Boxes.Answer(IDYES);
  SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
  PumpUntilIdle();
  ASSERT_EQ(Boxes.Boxes.size(), 6u);
  EXPECT_EQ(Boxes.Boxes[5].Text, Question);
  // Yes replaces the file's dynamic items with the ones shown; the old "Dyn One" is gone.
  EXPECT_NE(SectionText(Ini(), "Dynamic Items").find("Caption1=Shown"), std::string::npos);
  EXPECT_EQ(SectionText(Ini(), "Dynamic Items").find("Dyn One"), std::string::npos);
  // The extension box is on, so the save unregisters and then registers.
  EXPECT_EQ(RegServerCalls(), "UR");
  EXPECT_FALSE(Get<TButton>("btnApply")->Enabled());
}

// A file that is free again within the retries loads as usual.
TEST_F(MainWindowTest, AnIniFileReleasedSoonAfterStartUpLoadsNormally) {
  WriteIni();
  HANDLE Held = CreateFileA(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  // Frees the file after 300 ms, so the start-up read must retry for at least that long.
  std::thread Release([Held] {
    Sleep(300);
    CloseHandle(Held);
  });
  Open();
  Release.join();
  EXPECT_TRUE(Boxes.Boxes.empty());
  ASSERT_NE(StaticItem(), nullptr);
  EXPECT_EQ(StaticItem()->Caption(), Caption);
  ASSERT_NE(DynamicItem(), nullptr);
  EXPECT_EQ(DynamicItem()->Caption(), "Edit");
  // A load after a retry counts as unchanged, so Apply stays disabled.
  EXPECT_FALSE(Get<TButton>("btnApply")->Enabled());
}

TEST_F(MainWindowTest, FailedWriteWithTheExtensionOnRegistersItAgain) {
  WriteIni();
  Open();
  SetExtensionBox(true);
  DynamicItem()->SetCaption("Edited");
  // Held without sharing, so the write after the unregister fails.
  HANDLE Lock = CreateFileA(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Lock, INVALID_HANDLE_VALUE);
  Boxes.Answer(IDOK);
  SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
  PumpUntilIdle();
  CloseHandle(Lock);
  EXPECT_EQ(Boxes.Boxes.size(), 1u);
  // The DLL is registered again after the failed write, so the extension is not left unregistered.
  EXPECT_EQ(RegServerCalls(), "UR");
}

TEST_F(MainWindowTest, FailingRegistrationShowsTheFoundState) {
  // A DLL whose calls fail: the first call, the unregister, already fails.
  ASSERT_TRUE(CopyFileA((ModuleFolder() + "helpers_regserver_fail.dll").c_str(), Dir.File("Vellisk.DLL").c_str(), FALSE));
  WriteIni();
  Open();
  SetExtensionBox(true);
  DynamicItem()->SetCaption("Edited");
  MarkForeignVerb();
  Boxes.Answer(IDOK);
  SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
  PumpUntilIdle();
  EXPECT_EQ(Boxes.Boxes.size(), 1u);
  // The save stops after the failed unregister, so no register follows and the cleanup is not
  // applied.
  EXPECT_EQ(RegServerCalls(), "U");
  // The box shows what the registry holds after the failure, not what was asked for.
  EXPECT_EQ(Get<TCheckBox>("chkShellExt")->Checked(), IsShellExtRegistered());
  EXPECT_FALSE(ForeignVerbMoved());
}

TEST_F(MainWindowTest, FailingRegisterAloneKeepsTheWrittenSectionAndShowsTheFoundState) {
  // Here the unregister succeeds and only the register fails.
  ASSERT_TRUE(CopyFileA((ModuleFolder() + "helpers_regserver_regfail.dll").c_str(), Dir.File("Vellisk.DLL").c_str(), FALSE));
  const std::string ClassKey = "CLSID\\" + GUIDToString(ShellExtClassID);
  const bool WasRegistered = KeyExists(HKEY_CLASSES_ROOT, ClassKey);
  // Runs with the class key absent and with it present, because the box must follow what is found.
  for (const bool Registered : {false, true}) {
    SCOPED_TRACE(Registered ? "class key present" : "class key absent");
    if (Registered)
      SetKeyValue(HKEY_CLASSES_ROOT, ClassKey, "found");
    else
      RegDeleteTreeA(HKEY_CLASSES_ROOT, ClassKey.c_str());
    WriteIni();
    SetEnvironmentVariableA("CORVANE_REGSERVER_CALLS", "");
    Open();
    SetExtensionBox(true);
    DynamicItem()->SetCaption("Edited");
    MarkForeignVerb();
    Boxes.Boxes.clear();
    // Only the first pass saves an image of the error box.
    Boxes.Answer(IDOK, Registered ? "" : "app_box_register_failed");
    SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
    PumpUntilIdle();
    EXPECT_EQ(RegServerCalls(), "UR");
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text,
              ErrorDisplayText("Call to DllRegisterServer failed in \"" + Dir.File("Vellisk.DLL") + "\""));
    // The dynamic section written before the register stays written.
    EXPECT_NE(SectionText(Ini(), "Dynamic Items").find("Caption1=Edited"), std::string::npos);
    // The failed register stops the save before the cleanup, so the foreign verb stays where it
    // was.
    EXPECT_FALSE(ForeignVerbMoved());
    EXPECT_EQ(Get<TCheckBox>("chkShellExt")->Checked(), Registered);
    EXPECT_TRUE(Get<TButton>("btnApply")->Enabled());  // the cleanup is still to be applied
    delete Form;
    Form = nullptr;
    // The marks live in the process-wide cleanup object, so they are dropped before the next pass.
    GetStaticItemsCleanup()->Reset();
  }
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ClassKey.c_str());
  if (WasRegistered) SetKeyValue(HKEY_CLASSES_ROOT, ClassKey, "restored");
}

TEST_F(MainWindowTest, ApplyThenCloseLeavesBothNewSectionsAndThePlacement) {
  WriteIni();
  Open();
  SetExtensionBox(false);
  StaticItem()->SetCaption(Caption + " 2");
  DynamicItem()->SetCaption("Edited");
  PumpUntilIdle();
  SendMessageA(Get<TButton>("btnApply")->Handle(), BM_CLICK, 0, 0);
  PumpUntilIdle();
  ASSERT_FALSE(Get<TButton>("btnApply")->Enabled());
  // After a successful Apply nothing is pending, so Cancel closes with no question.
  SendMessageA(Get<TButton>("btnCancel")->Handle(), BM_CLICK, 0, 0);  // nothing left to ask about
  PumpUntilIdle();
  EXPECT_TRUE(Boxes.Boxes.empty());
  EXPECT_FALSE(IsWindowVisible(Form->Handle()));
  const std::string Text = FileBytesOr(Ini(), "");
  EXPECT_NE(SectionOf(Text, "Static Items").find("Caption0=" + Caption + " 2"), std::string::npos) << Text;
  EXPECT_NE(SectionOf(Text, "Dynamic Items").find("Caption1=Edited"), std::string::npos) << Text;
  // Closing after Apply adds the placement, and both new sections stay in the file.
  EXPECT_NE(Text.find("[Corvane]"), std::string::npos) << Text;
}

TEST_F(MainWindowTest, CheckBoxRegistersAndUnregisters) {
  Open();
  // Starts unchecked without a DLL call, so the clicks below are the only calls.
  SetExtensionBox(false);
  auto* Box = Get<TCheckBox>("chkShellExt");
  auto Click = [&] {
    SendMessageA(Box->Handle(), BM_CLICK, 0, 0);
    PumpUntilIdle();
  };
  // The first check shows the warning box before registering.
  Boxes.Answer(IDOK, "app_box_important");
  Click();
  ASSERT_EQ(Boxes.Boxes.size(), 1u);
  EXPECT_EQ(Boxes.Boxes[0].Text,
            "IMPORTANT: In case of deleting or moving Corvane\r\nbe sure to UNMARK this check box.\r\nIf not, there will "
            "be unresolved links in your system registry.");
  EXPECT_TRUE(Box->Checked());
  EXPECT_EQ(RegServerCalls(), "R");
  Click();
  EXPECT_FALSE(Box->Checked());
  // Unchecking unregisters at once, with no box.
  EXPECT_EQ(RegServerCalls(), "RU");
  // A failing call: an error box, and the box shows what the registry holds.
  ASSERT_TRUE(CopyFileA((ModuleFolder() + "helpers_regserver_fail.dll").c_str(), Dir.File("Vellisk.DLL").c_str(), FALSE));
  // Clears the records, so the failing call is recorded alone.
  SetEnvironmentVariableA("CORVANE_REGSERVER_CALLS", "");
  // Two answers: the warning box for checking, then the error box for the failed register.
  Boxes.Answer(IDOK);
  Boxes.Answer(IDOK);
  Click();
  ASSERT_EQ(Boxes.Boxes.size(), 3u);
  EXPECT_EQ(Boxes.Boxes[2].Text,
            ErrorDisplayText("Call to DllRegisterServer failed in \"" + Dir.File("Vellisk.DLL") + "\""));
  EXPECT_EQ(RegServerCalls(), "R");
  // After the failure, the box shows what the registry holds.
  EXPECT_EQ(Box->Checked(), IsShellExtRegistered());
}

// ---------------------------------------------------------------------------------------------
// Closing

TEST_F(MainWindowTest, CloseQuestionAnswers) {
  const std::string Question =
      "Changes to menu items were made. Do you want to apply them before exit?\r\n\r\n\x95 Select \"Yes\" to apply "
      "changes before exit,\r\n\x95 Select \"No\" to discard changes, or\r\n\x95 Select \"Cancel\" to continue your "
      "work with Corvane.";
  struct TCase {
    int Answer;
    bool Closed, Saved;
  };
  // Cancel keeps the window and the change, No closes without saving, and Yes saves and then
  // closes.
  for (const TCase& C : {TCase{IDCANCEL, false, false}, TCase{IDNO, true, false}, TCase{IDYES, true, true}}) {
    SCOPED_TRACE(C.Answer);
    WriteIni();
    Open();
    SetExtensionBox(false);
    const std::string Before = FileBytesOr(Ini(), "");
    DynamicItem()->SetCaption("Edited");
    Boxes.Boxes.clear();
    // Only the Cancel case saves an image of the question.
    Boxes.Answer(C.Answer, C.Answer == IDCANCEL ? "app_box_close_question" : "");
    SendMessageA(Get<TButton>("btnCancel")->Handle(), BM_CLICK, 0, 0);
    PumpUntilIdle();
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, Question);
    EXPECT_EQ(!IsWindowVisible(Form->Handle()), C.Closed);
    EXPECT_EQ(SectionText(Ini(), "Dynamic Items").find("Caption1=Edited") != std::string::npos, C.Saved);
    if (!C.Closed) {
      // A kept window still has the change pending.
      EXPECT_TRUE(Get<TButton>("btnApply")->Enabled());
    }
    if (C.Answer == IDNO) {
      EXPECT_EQ(SectionText(Ini(), "Dynamic Items"), SectionOf(Before, "Dynamic Items"));
    }
    if (C.Saved) {
      // A save on close also writes the placement.
      EXPECT_NE(FileBytesOr(Ini(), "").find("[Corvane]"), std::string::npos);
    }
    delete Form;
    Form = nullptr;
  }
}

TEST_F(MainWindowTest, FailingSaveOnCloseKeepsTheWindow) {
  WriteIni();
  Open();
  SetExtensionBox(false);
  DynamicItem()->SetCaption("Edited");
  // Held without sharing, so every save while it is held fails.
  HANDLE Lock = CreateFileA(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The answers are Yes to the close question, then OK to each of the two failed-save error boxes.
  Boxes.Answer(IDYES);
  Boxes.Answer(IDOK);
  Boxes.Answer(IDOK);
  SendMessageA(Get<TButton>("btnCancel")->Handle(), BM_CLICK, 0, 0);  // Yes: the save fails
  PumpUntilIdle();
  SendMessageA(Get<TButton>("btnOk")->Handle(), BM_CLICK, 0, 0);  // OK: the save fails
  PumpUntilIdle();
  CloseHandle(Lock);
  // Neither failed save closes the window.
  EXPECT_EQ(Boxes.Boxes.size(), 3u);
  EXPECT_TRUE(IsWindowVisible(Form->Handle()));
}

TEST_F(MainWindowTest, UnmodifiedClosesWithoutQuestion) {
  WriteIni();
  Open();
  SendMessageA(Get<TButton>("btnCancel")->Handle(), BM_CLICK, 0, 0);
  PumpUntilIdle();
  // Nothing changed, so Cancel closes without asking.
  EXPECT_TRUE(Boxes.Boxes.empty());
  EXPECT_FALSE(IsWindowVisible(Form->Handle()));
}

// ---------------------------------------------------------------------------------------------
// Error display and quick hints

TEST_F(MainWindowTest, ErrorBoxTexts) {
  Open();
  struct TCase {
    std::string Message, Shown;
  };
  // A period is added unless the message ends in ".", "!" or ")". "?", ":" and a high character
  // still get one, and an empty message stays empty.
  const TCase Cases[] = {{"Abc", "Abc."},  {"Abc.", "Abc."}, {"Abc!", "Abc!"},          {"Abc?", "Abc?."},
                         {"(x)", "(x)"},   {"", ""},         {"Abc\xE9", "Abc\xE9."}, {"Abc:", "Abc:."}};
  std::string Raise;
  // The button's handler is replaced, so each click raises the message under test.
  Get<TRxSpeedButton>("SpeedButton3")->OnClick = [&](TObject*) { throw Exception(Raise); };
  // One answer is queued per case, in order; the image is saved only for the first one.
  for (const TCase& C : Cases) Boxes.Answer(IDOK, C.Message == "Abc" ? "app_box_stop" : "");
  for (const TCase& C : Cases) {
    Raise = C.Message;
    ClickThroughParent(Get<TRxSpeedButton>("SpeedButton3"));
    PumpUntilIdle();
  }
  ASSERT_EQ(Boxes.Boxes.size(), std::size(Cases));
  for (size_t I = 0; I < std::size(Cases); ++I) {
    EXPECT_EQ(Boxes.Boxes[I].Text, Cases[I].Shown) << Cases[I].Message;
    EXPECT_EQ(Boxes.Boxes[I].Caption, "Corvane 2007");
  }
}

TEST_F(MainWindowTest, ErrorsFromTimersAndHooksReachTheBoxAndTheNextCommandWorks) {
  Open();
  // One answer for each of the three errors below.
  Boxes.Answer(IDOK);
  Boxes.Answer(IDOK);
  Boxes.Answer(IDOK);
  {
    bool Fired = false;
    // Fired makes the timer raise only once. Leaving the scope destroys the timer before the hook
    // is set.
    TThreadTimer Timer(10, [&] {
      if (Fired) return;
      Fired = true;
      throw Exception("From a timer");
    });
    PumpUntil([&] { return Boxes.Boxes.size() >= 1; });
  }
  {
    bool Fired = false;
    TWindowsHook Hook(WH_GETMESSAGE, [&](int, WPARAM, LPARAM) {
      if (Fired) return;
      Fired = true;
      throw Exception("From a hook");
    });
    // Posting a message makes the hook run on the next retrieval.
    PostMessageA(Form->Handle(), WM_NULL, 0, 0);
    PumpUntil([&] { return Boxes.Boxes.size() >= 2; });
  }
  int Clicks = 0;
  Get<TRxSpeedButton>("SpeedButton3")->OnClick = [&](TObject*) {
    ++Clicks;
    throw Exception("From a command");
  };
  ClickThroughParent(Get<TRxSpeedButton>("SpeedButton3"));
  PumpUntilIdle();
  ASSERT_EQ(Boxes.Boxes.size(), 3u);
  EXPECT_EQ(Boxes.Boxes[0].Text, "From a timer.");
  EXPECT_EQ(Boxes.Boxes[1].Text, "From a hook.");
  EXPECT_EQ(Boxes.Boxes[2].Text, "From a command.");
  // After the two earlier errors, a command still runs, and runs exactly once.
  EXPECT_EQ(Clicks, 1);
}

TEST_F(MainWindowTest, QuickHints) {
  Open();
  auto* Apply = Get<TButton>("btnApply");
  auto* Cancel = Get<TButton>("btnCancel");
  auto* Ok = Get<TButton>("btnOk");
  // Enabled, so Apply can take the focus as the active control.
  Apply->SetEnabled(true);
  // F1 on the active control.
  Boxes.Answer(IDOK, "app_box_quick_hint");
  Form->SetActiveControl(Apply);
  // F1 on key release shows the hint of the active control; the box caption names the control.
  PostMessageA(Apply->Handle(), WM_KEYUP, VK_F1, 0);
  PumpUntilIdle();
  // The hint menu of a right-clicked control.
  Boxes.Answer(IDOK);
  auto* Menu = Get<TPopupMenu>("pmHint");
  // The popup's point decides the control; OnPopup makes the control under that point the active
  // one.
  Menu->PopupPoint = Cancel->ClientToScreen(POINT{10, 10});
  Menu->OnPopup(Menu);
  EXPECT_EQ(Form->ActiveControl(), Cancel);
  Form->Action("actQuickHint")->Execute();
  // One line; no hint; no "|".
  Boxes.Answer(IDOK);
  Boxes.Answer(IDOK);
  Form->SetActiveControl(Ok);
  // A hint starting with "|" shows only a title with empty text. An empty hint shows no box, so
  // two answers cover three hints. A hint without "|" is split at its first line break into title
  // and text.
  for (const char* Hint : {"|Only a title", "", "Whole title\r\nwhole text"}) {
    Ok->SetHint(Hint);
    PostMessageA(Ok->Handle(), WM_KEYUP, VK_F1, 0);
    PumpUntilIdle();
  }
  Form->SetActiveControl(nullptr);
  // With no active control the action does nothing, so four boxes remain in all.
  Form->Action("actQuickHint")->Execute();  // no focus: nothing
  ASSERT_EQ(Boxes.Boxes.size(), 4u);
  EXPECT_EQ(Boxes.Boxes[0].Caption, "Apply button");
  EXPECT_EQ(Boxes.Boxes[0].Text, "Saves all changes without exiting Corvane.");
  EXPECT_EQ(Boxes.Boxes[1].Caption, "Cancel button");
  EXPECT_EQ(Boxes.Boxes[1].Text, "Closes Corvane with all changes cancelled.");
  EXPECT_EQ(Boxes.Boxes[2].Caption, "Only a title");
  EXPECT_EQ(Boxes.Boxes[2].Text, "");
  EXPECT_EQ(Boxes.Boxes[3].Caption, "Whole title");
  EXPECT_EQ(Boxes.Boxes[3].Text, "whole text");
}

}  // namespace

TEST_F(MainWindowTest, AboutCommandAndButtonOpenTheAboutBox) {
  WriteIni();
  Open();
  for (const char* Way : {"action", "button"}) {
    SCOPED_TRACE(Way);
    std::string Class, Types;
    // The first function opens the box, and the second runs while the box is modal and closes it.
    RunModal(
        [&] {
          if (std::string(Way) == "action")
            Form->Action("actAbout")->Execute();
          else
            ClickThroughParent(Get<TRxSpeedButton>("SpeedButton3"));
          return 0;
        },
        [&](TCustomForm* Box) {
          Class = Box->ClassName();
          Types = FindByName<TControl>(Box, "lblFileTypes")->Caption();
          Box->Close();
        });
    EXPECT_EQ(Class, "TfrmAbout");
    // The box's file-type label shows the number of types the window loaded.
    EXPECT_EQ(Types, std::to_string(Form->FileTypes->FileTypes()->Count()));
    // No modal form is left after the box closes.
    EXPECT_EQ(ModalForm(), nullptr);
  }
}
