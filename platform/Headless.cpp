/*
 * Supplies the headless realisation: a canvas sink that records drawing as operations, and a peer
 * that logs exceptions, accepts every modal form with OK and answers file dialogs from a queue.
 * HeadlessProgram installs that peer around a program's forms, clearing the forms before and after
 * so each instance starts from an empty application.
 */
#include "platform/Headless.h"

#include <cstdio>

namespace platform {

void CanvasRecorder::FillRect(const Rect& rect, Color brush) {
  Ops.push_back(CanvasOp{CanvasOp::Kind::Fill, brush, rect, {}});
}

void CanvasRecorder::Polyline(std::span<const Point> points, Color pen) {
  Ops.push_back(CanvasOp{CanvasOp::Kind::Polyline, pen, {}, {points.begin(), points.end()}});
}

std::vector<CanvasOp> CanvasRecorder::Take() {
  std::vector<CanvasOp> taken;
  // The swap hands back the recording and leaves Ops empty for the next batch.
  taken.swap(Ops);
  return taken;
}

void HeadlessPeer::ShowException(const std::string& message) {
  Exceptions.push_back(message);
  std::fprintf(stderr, "exception: %s\n", message.c_str());
}

int32_t HeadlessPeer::ShowModal(Form& form) {
  ModalForms.push_back(form.Name);
  form.ModalResult = mrOk;  // closed with its OK button
  return form.ModalResult;
}

std::optional<std::string> HeadlessPeer::ExecuteFileDialog(FileDialog&) {
  // An exhausted answer queue behaves as a cancelled dialog.
  if (DialogAnswers.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(DialogAnswers.front());
  DialogAnswers.pop_front();
  return answer;
}

HeadlessProgram::HeadlessProgram(const Program& program) {
  Application().DestroyForms();
  Application().SetPeer(&peer_);
  Application().Initialize();
  view_ = program.CreateForms();
}

HeadlessProgram::~HeadlessProgram() {
  Application().DestroyForms();
  Application().SetPeer(nullptr);
}

}  // namespace platform
