// The on/off switch: green or grey rounded track, white knob that slides
// with a bounce. Emits nothing; owners read `_checked` when they need it.
#pragma once

#include <QWidget>
#include <functional>

class QMouseEvent;
class QPropertyAnimation;

class ToggleButton : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int circle_position READ circle_position WRITE set_circle_position)

 public:
  explicit ToggleButton(QWidget* parent = nullptr);

  // Animates from a differing state; snaps the knob for the same state.
  void setChecked(bool value);
  // From wherever the knob is to the position of the present state.
  void start_animation();

  int circle_position() const { return _circle_position; }
  void set_circle_position(int position);

  // 3 when off; width - height + 3 when on.
  int knob_position(bool checked) const;

  // Replaces the press behaviour of this one switch (the default flips and
  // animates); the handler receives the press event.
  void set_press_handler(std::function<void(QMouseEvent*)> handler);

  // Owners may write it directly and then call start_animation().
  bool _checked = false;
  int _circle_position = 3;
  QPropertyAnimation* const animation;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(QMouseEvent*)> press_handler;
};
