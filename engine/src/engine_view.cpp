#include "engine_view.h"

#include <QImage>
#include <QVBoxLayout>

namespace dayvane {

EngineView::EngineView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
}

void EngineView::setRoot(QWidget* root) {
    if (_root == root) return;
    delete _root.data();
    _root = root;
    if (!root) return;
    root->setParent(this);
    layout()->addWidget(root);
    setFocusProxy(root);
    root->show();
}

QImage EngineView::renderFrame() {
    if (!_root) return {};
    layout()->activate();
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // render() sends the pending move and resize events of a hidden tree and polishes it, so the
    // layouts below the root are settled by the time the window is shown.
    render(&image);
    return image;
}

}  // namespace dayvane
