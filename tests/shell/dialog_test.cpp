/*
 * Tests the shell's native dialogs with real GTK widgets and a real web view. The page starts a
 * plug-in call, the test finds the dialog that appears and answers it in the user's place, and the
 * reply is then fetched from the page. The order matters: start() does not wait for an answer,
 * since none comes until the dialog is dealt with, and reply() must come after that. The save test
 * goes on to write files, because picking a path is what grants access to it.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/scratch_dir.hpp"
#include "shell_fixture.hpp"

namespace marovent::shell {
namespace {

using testing_support::page_call;
using testing_support::run_until;
using testing_support::start_test_shell;

// The shown dialog of a kind, once the page opened one.
GtkWidget* shown_dialog(GType type) {
  // If several windows match, the last one in the list wins, so a test should have one dialog of a
  // kind open at a time.
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    auto* widget = GTK_WIDGET(item->data);
    // Hidden windows are in the toplevel list too, so the type alone would not show that a dialog
    // is open.
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type) && gtk_widget_get_visible(widget)) found = widget;
  }
  // Frees the list but not the windows, which still belong to GTK.
  g_list_free(windows);
  return found;
}

GtkWidget* wait_for_dialog(GType type) {
  GtkWidget* dialog = nullptr;
  // The condition also stores what it finds, so the pointer is set as soon as the wait ends.
  // Callers check it for null before use.
  run_until([&] { return (dialog = shown_dialog(type)) != nullptr; }, "the dialog");
  return dialog;
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_ = start_test_shell(registry_);
    ASSERT_TRUE(shell_);
  }
  // Starts a plug-in call whose reply lands in window.reply.
  void start(const std::string& cmd, const std::string& args) {
    // The old reply is cleared first, or reply() could pick up the answer of an earlier call. The
    // script returns null at once and leaves the promise to fill window.reply later.
    page_call(shell_->web_view(), "window.reply = undefined; ipc('" + cmd + "', " + args +
                                      ").then((r) => { window.reply = r; }); return null;");
  }
  Json reply() {
    Json r;
    run_until(
        [&] {
          // Null here means that no answer has come yet. A dialog that answers null is still told
          // apart, because its reply arrives wrapped as an object with an "ok" member.
          r = page_call(shell_->web_view(),
                        "return window.reply === undefined ? null : window.reply;");
          return !r.is_null();
        },
        "the dialog's reply");
    return r;
  }

  // Declared before the shell so that it is destroyed after it: members go in reverse order.
  Registry registry_;
  std::unique_ptr<Shell> shell_;
};

TEST_F(Dialogs, MessageDialogAnswersWhichButtonWasPressed) {
  // Closing the window by its frame counts as a refusal, the same as the cancel button.
  const std::pair<int, bool> cases[] = {
      {GTK_RESPONSE_OK, true}, {GTK_RESPONSE_CANCEL, false}, {GTK_RESPONSE_DELETE_EVENT, false}};
  for (auto [response, expected] : cases) {
    start("plugin:dialog|message",
          "{message: 'Drop it?', title: 'Confirm', kind: 'warning', okLabel: 'Drop', "
          "cancelLabel: 'Keep'}");
    GtkWidget* dialog = wait_for_dialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_TRUE(dialog);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Confirm");
    gtk_dialog_response(GTK_DIALOG(dialog), response);
    // Waiting for the reply also ends the round, before the next dialog is started on the same
    // shell.
    EXPECT_EQ(reply(), Json({{"ok", expected}})) << response;
  }
}

TEST_F(Dialogs, AMessageDialogThatGoesAwayUnansweredAnswersCancelled) {
  start("plugin:dialog|message", "{message: 'Drop it?', cancelLabel: 'Keep'}");
  GtkWidget* dialog = wait_for_dialog(GTK_TYPE_MESSAGE_DIALOG);
  ASSERT_TRUE(dialog);
  gtk_widget_destroy(dialog);  // as when its parent window closes
  // The page's promise must settle even though no response was ever given; otherwise this wait
  // would not end with an answer.
  EXPECT_EQ(reply(), Json({{"ok", false}}));
}

TEST_F(Dialogs, APathPickedInASaveDialogCanBeWrittenAndNoOther) {
  ScratchDir scratch;
  const std::filesystem::path& folder = scratch.path();
  std::string picked = (folder / "export.csv").string();
  // Lies in the same folder as the picked file, which shows that access covers the one path and
  // not its folder.
  std::string other = (folder / "other.csv").string();

  start("plugin:dialog|save", "{title: 'Export', filters: [{name: 'CSV', extensions: ['csv']}]}");
  GtkWidget* dialog = wait_for_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_TRUE(dialog);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(accept);
  // As the user does, each step once the dialog shows the one before: the chooser changes
  // folder and takes a typed name in the background, and its button is pressable only then (a
  // press on it before is checked and then never answered).
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  run_until(
      [&] {
        // GTK returns a newly allocated string on each poll, which g_autofree releases; it is null
        // when there is no current folder.
        g_autofree char* shown = gtk_file_chooser_get_current_folder(chooser);
        return shown && folder == shown;
      },
      "the dialog to show the folder");
  gtk_file_chooser_set_current_name(chooser, "export.csv");
  run_until([&] { return gtk_widget_is_sensitive(accept); }, "the dialog to take the name");
  gtk_button_clicked(GTK_BUTTON(accept));
  EXPECT_EQ(reply(), Json({{"ok", picked}}));

  auto write = [&](const std::string& path) {
    // Dumping the path as JSON yields a quoted and escaped literal that is also valid in the
    // script. The doubled backslash in the contents reaches the script as \n, which becomes a line
    // break there.
    return page_call(shell_->web_view(), "return await ipc('plugin:fs|write_text_file', {path: " +
                                             Json(path).dump() + ", contents: 'a,b\\n'});");
  };
  EXPECT_EQ(write(picked), Json({{"ok", nullptr}}));
  std::ifstream in(picked);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "a,b\n");
  EXPECT_EQ(write(other), Json({{"err", forbidden_path_text(other)}}));
  EXPECT_FALSE(std::filesystem::exists(other));

  // The same path takes bytes as base64; a bad text is refused before the file is touched.
  auto write_bytes = [&](const std::string& path, const std::string& base64) {
    return page_call(shell_->web_view(),
                     "return await ipc('plugin:fs|write_file', {path: " + Json(path).dump() +
                         ", contents: " + Json(base64).dump() + "});");
  };
  EXPECT_EQ(write_bytes(picked, "UEsDBAD/"), Json({{"ok", nullptr}}));
  std::ifstream bytes_in(picked, std::ios::binary);
  std::stringstream bytes;
  bytes << bytes_in.rdbuf();
  // The length is given because the bytes include a zero, at which a plain C string would end. The
  // eight base64 characters decode to these six bytes.
  EXPECT_EQ(bytes.str(), std::string("PK\x03\x04\x00\xff", 6));
  // Positions in the base64 text count from zero: four good characters come first, so the star is
  // at 4.
  EXPECT_EQ(write_bytes(picked, "UEsD*"),
            Json({{"err", "failed to write file " + picked +
                              ": invalid base64: unexpected character at position 4"}}));
  // Still six bytes, so the refused text neither emptied nor shortened the file.
  EXPECT_EQ(std::filesystem::file_size(picked), 6u);
  // The base64 is valid this time, which leaves the path as the reason for the refusal.
  EXPECT_EQ(write_bytes(other, "UEsD"), Json({{"err", forbidden_path_text(other)}}));
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(Dialogs, ACancelledOpenDialogAnswersNull) {
  start("plugin:dialog|open", "{multiple: true}");
  GtkWidget* dialog = wait_for_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_TRUE(dialog);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  // Null stands for a cancelled choice even when several files were allowed; it is not an empty
  // list.
  EXPECT_EQ(reply(), Json({{"ok", nullptr}}));
}

}  // namespace
}  // namespace marovent::shell
