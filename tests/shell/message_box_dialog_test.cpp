// The message box's GTK dialog, in a real display: what it shows, and that
// each way of closing it answers exactly once.

#include "platform/shell/message_box_dialog.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmor {
namespace {

// The fixture needs GTK on a display. Its helpers pump the default main loop on the test's own
// thread.
class MessageBoxDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // gtk_init_check returns false without a display, and the assertion then fails the suite's
    // setup.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
  }

  // Shows a box from another thread, as the update task does, and waits for it.
  GtkWidget* show(std::vector<bool>& answers) {
    // present_message_box_dialog is called from a new thread and returns there; the box is found
    // only while the loop below pumps events.
    std::thread caller([&answers] {
      present_message_box_dialog({"Update ready", "velmor 1.3.0 is ready.", "Restart", "Later"},
                                 [&answers](bool accepted) { answers.push_back(accepted); });
    });
    caller.join();
    for (int i = 0; i < 60000; ++i) {  // a minute at most
      while (gtk_events_pending()) gtk_main_iteration();
      // Returns as soon as a visible message dialog exists.
      if (GtkWidget* box = find_box()) return box;
      g_usleep(1000);
    }
    return nullptr;
  }

  // Finds the last visible message dialog among the top-level windows, or null. Only the list is
  // freed, not the windows.
  static GtkWidget* find_box() {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
        found = GTK_WIDGET(item->data);
      }
    }
    g_list_free(windows);
    return found;
  }

  // The visible images inside `widget`.
  static void collect_images(GtkWidget* widget, std::vector<GtkImage*>& images) {
    // A hidden widget and everything inside it are skipped, so only images that are shown are
    // collected.
    if (!gtk_widget_get_visible(widget)) return;
    if (GTK_IS_IMAGE(widget)) images.push_back(GTK_IMAGE(widget));
    if (!GTK_IS_CONTAINER(widget)) return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next)
      collect_images(GTK_WIDGET(child->data), images);
    g_list_free(children);
  }

  // Runs every pending event, so a click or close, and the answer it sends, are done before the
  // checks.
  static void settle() {
    while (gtk_events_pending()) gtk_main_iteration();
  }
};

TEST_F(MessageBoxDialog, ShowsTitleTextAndTwoButtonsWithTheFirstAsDefault) {
  std::vector<bool> answers;
  GtkWidget* box = show(answers);
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "Update ready");
  // The box has no parent window and is not modal.
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), nullptr);
  EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(box)));
  gchar* text = nullptr;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  g_object_get(box, "text", &text, "message-type", &type, nullptr);
  EXPECT_STREQ(text, "velmor 1.3.0 is ready.");
  EXPECT_EQ(type, GTK_MESSAGE_INFO);
  g_free(text);
  GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_ACCEPT);
  GtkWidget* decline = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_REJECT);
  ASSERT_TRUE(accept && decline);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(accept)), "Restart");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(decline)), "Later");
  EXPECT_TRUE(gtk_widget_has_default(accept));

  // Clicking accept must answer true exactly once and remove the box.
  gtk_button_clicked(GTK_BUTTON(accept));
  settle();
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(find_box(), nullptr);
}

// GTK 3 draws no icon for the information kind by itself.
TEST_F(MessageBoxDialog, ShowsTheInformationIcon) {
  std::vector<bool> answers;
  GtkWidget* box = show(answers);
  ASSERT_NE(box, nullptr);
  std::vector<GtkImage*> images;
  collect_images(box, images);
  std::vector<std::pair<std::string, GtkIconSize>> icons;
  for (GtkImage* image : images) {
    const gchar* name = nullptr;
    GtkIconSize size = GTK_ICON_SIZE_INVALID;
    gtk_image_get_icon_name(image, &name, &size);
    icons.emplace_back(name != nullptr ? name : "", size);
  }
  // The box is closed before the check, so it does not stay open for later tests when the icons
  // differ.
  gtk_window_close(GTK_WINDOW(box));
  settle();
  // Exactly one visible image is wanted: the information icon at dialog size.
  EXPECT_EQ(icons, (std::vector<std::pair<std::string, GtkIconSize>>{
                       {"dialog-information", GTK_ICON_SIZE_DIALOG}}));
}

TEST_F(MessageBoxDialog, DecliningButtonEscapeAndClosingAnswerFalseOnce) {
  using Close = void (*)(GtkWidget*);
  const Close closes[] = {
      [](GtkWidget* box) {
        gtk_button_clicked(
            GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_REJECT)));
      },
      // Escape: the dialog's "close" key binding.
      [](GtkWidget* box) { g_signal_emit_by_name(box, "close"); },
      [](GtkWidget* box) { gtk_window_close(GTK_WINDOW(box)); },
  };
  // Each way gets a new box and a new answers list. Each must answer false exactly once and leave
  // no box behind.
  for (Close close : closes) {
    std::vector<bool> answers;
    GtkWidget* box = show(answers);
    ASSERT_NE(box, nullptr);
    close(box);
    settle();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(find_box(), nullptr);
  }
}

TEST_F(MessageBoxDialog, BoxAskedForOnAnotherThreadIsBuiltByTheMainLoop) {
  std::vector<bool> answers;
  std::thread caller([&answers] {
    present_message_box_dialog({"Update ready", "text", "Restart", "Later"},
                               [&answers](bool accepted) { answers.push_back(accepted); });
  });
  caller.join();
  // GTK belongs to the main thread: nothing is built before its loop runs.
  EXPECT_EQ(find_box(), nullptr);
  GtkWidget* box = nullptr;
  // Pumps until the box is built, with the same one-minute limit as show.
  for (int i = 0; i < 60000 && box == nullptr; ++i) {  // a minute at most
    settle();
    box = find_box();
    if (box == nullptr) g_usleep(1000);
  }
  ASSERT_NE(box, nullptr);
  gtk_window_close(GTK_WINDOW(box));
  settle();
  // Closing the window answers false, the same as declining.
  EXPECT_EQ(answers, std::vector<bool>{false});
}

}  // namespace
}  // namespace velmor
