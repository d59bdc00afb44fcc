// The engine's view: the widget the host embeds in its top-level window. It shows the app's root
// view, filling the whole view.
//
// Owner: the EngineCore that made it (through the view controller). Thread: the UI thread.
#pragma once

#include <QPointer>
#include <QWidget>

namespace dayvane {

class EngineView : public QWidget {
    Q_OBJECT
public:
    explicit EngineView(QWidget* parent = nullptr);

    // Takes over `root` and shows it in place of an earlier root, which is deleted.
    void setRoot(QWidget* root);
    QWidget* root() const { return _root; }

    // Lays out and paints the root into an image, whether or not the view is visible yet. This
    // builds the whole widget tree, so that showing the window later shows a finished picture.
    // Returns the image (empty when there is no root).
    QImage renderFrame();

private:
    QPointer<QWidget> _root;
};

}  // namespace dayvane
