/*
 * Builds and shows the message-box dialog on the main loop and reports which button ended it. The
 * request and callback travel in a PendingBox. The caller's thread hands it to run_on_main_thread,
 * and show_box builds the dialog from it. The response signal's closure then owns the box and
 * frees it when the handler is disconnected with the dialog.
 */
#include "platform/shell/message_box_dialog.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "platform/shell/main_thread.hpp"

namespace velmor {

namespace {

struct PendingBox {
  MessageBoxRequest request;
  std::function<void(bool)> answer;
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingBox*>(data);
  // The answer is taken out of the box before the dialog is destroyed, so it runs at most once
  // even if another response arrives. Any response but accept, such as closing the window, answers
  // false.
  auto answer = std::move(pending->answer);
  pending->answer = nullptr;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (answer) answer(response == GTK_RESPONSE_ACCEPT);
}

// GTK 3 draws no icon for the message type: the information icon goes where
// GtkMessageDialog keeps an image, before the text.
void add_information_icon(GtkMessageDialog* dialog) {
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_halign(icon, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  // The message area's parent is the row that holds the image and the text; packing the icon and
  // then moving it to index 0 puts it first.
  GtkWidget* row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(dialog));
  gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(row), icon, 0);
}

void show_box(PendingBox* pending) {
  const MessageBoxRequest& request = pending->request;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, static_cast<GtkDialogFlags>(0), GTK_MESSAGE_INFO,
                             GTK_BUTTONS_NONE, "%s", request.message.c_str());
  add_information_icon(GTK_MESSAGE_DIALOG(dialog));
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), request.accept_label.c_str(), GTK_RESPONSE_ACCEPT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), request.decline_label.c_str(), GTK_RESPONSE_REJECT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_response), pending,
      [](gpointer box, GClosure*) { delete static_cast<PendingBox*>(box); },
      static_cast<GConnectFlags>(0));
  gtk_widget_show_all(dialog);
}

}  // namespace

void present_message_box_dialog(MessageBoxRequest request, std::function<void(bool)> answer) {
  auto box = std::make_shared<PendingBox>(PendingBox{std::move(request), std::move(answer)});
  // The task moves the request and answer out of the shared box into a new heap box, whose
  // lifetime the dialog's signal closure then takes over.
  run_on_main_thread([box] { show_box(new PendingBox(std::move(*box))); });
}

}  // namespace velmor
