// The GIF animation painter.
#include "imaging/formats/gif_painter.h"

#include "imaging/formats/gif_image.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <set>

namespace {

// Milliseconds since the first call in the process, from one clock that every painter and thread
// shares; C++ makes the first-call setup of the function-local static thread-safe.
qint64 nowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// What the canvas shows in Rect, when its device can be read.
QImage grabCanvas(QPainter* canvas, const QRect& rect) {
    // Only image and pixmap devices can be read back; any other device gives a null image, so
    // buffers made from it start as plain background colour.
    if (!canvas || !canvas->device()) return QImage();
    QPaintDevice* device = canvas->device();
    if (device->devType() == QInternal::Image) return static_cast<QImage*>(device)->copy(rect);
    if (device->devType() == QInternal::Pixmap) return static_cast<QPixmap*>(device)->toImage().copy(rect);
    return QImage();
}

// An RGB32 buffer of the rectangle's size, filled with the colour and then overlaid at its origin
// with the contents when they are not null; contents smaller than the rectangle leave the colour
// showing around them.
QImage bufferLike(const QRect& rect, QRgb colour, const QImage& contents) {
    QImage buffer(rect.size(), QImage::Format_RGB32);
    buffer.fill(colour);
    if (!contents.isNull()) {
        QPainter p(&buffer);
        p.drawImage(QPoint(0, 0), contents);
    }
    return buffer;
}

const TGIFAppExtNSLoop* loopExtension(TGIFSubImage* frame) {
    for (TGIFItem* item : frame->Extensions.Items)
        if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(item)) return loop;
    return nullptr;
}

}  // namespace

TGIFPainter::TGIFPainter(TGIFPainter** Reference, uint16_t Options, const QRect& PaintRect, QPainter* PaintCanvas,
                         TGIFImage* PaintImage)
    : Image(PaintImage), Canvas(PaintCanvas), Rect(PaintRect), DrawOptions(Options), ReferencePlace(Reference) {
    // The creator's slot points at this painter from the start; Detach clears it later only while
    // it still does.
    if (ReferencePlace) *ReferencePlace = this;
    const bool async = IsAsync();
    // The wake event is used only by an asynchronous animated image with more than one frame;
    // other painters sleep out each delay in one piece.
    HasWakeEvent = async && (DrawOptions & DrawAnimate) && Image && Image->Images().Count() > 1;

    // Background colour.
    if (Image && Image->BackgroundColor != GifNoColor) {
        const GifColor c = Image->BackgroundColor;
        // Red is taken from the low byte, green from the next and blue from the third, so 0x0000FF
        // gives qRgb(255, 0, 0).
        BackgroundColor = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    } else if (!Image || Image->Header().GlobalColorMap.Count == 0) {
        // With no background colour and no global colour map, the palette's window colour is used
        // when a GUI application exists, otherwise white.
        BackgroundColor = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::palette().color(QPalette::Window).rgb()
                              : qRgb(255, 255, 255);
    } else {
        const GifColor c = Image->GetBackgroundColor();
        BackgroundColor = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
    // Buffers for the disposal methods that need them.
    std::set<int> disposals;
    // Collects the disposal of every frame once, so buffers are made only if some frame restores
    // to background (2) or to previous (3).
    if (Image)
        for (int i = 0; i < Image->Images().Count(); ++i)
            if (auto* control = Image->Images().Frame(i)->GraphicControlExtension) disposals.insert(control->GetDisposal());
    const bool restoreBackground = disposals.count(2) > 0;
    const bool restorePrevious = disposals.count(3) > 0;
    // An empty rectangle gets no buffers, so PaintFrame draws each frame straight onto the canvas.
    if (Rect.isEmpty()) return;
    // Keeps what lay under the rectangle, so a transparent image's disposal 2 restores it rather
    // than a flat colour.
    if (restoreBackground && (DrawOptions & DrawTransparent))
        InitialBackground = std::make_unique<QImage>(bufferLike(Rect, BackgroundColor, grabCanvas(Canvas, Rect)));
    if (restoreBackground || restorePrevious) {
        BackgroundBuffer = std::make_unique<QImage>(bufferLike(Rect, BackgroundColor, grabCanvas(Canvas, Rect)));
        SaveBuffer = std::make_unique<QImage>(bufferLike(Rect, BackgroundColor, QImage()));
    }
}

TGIFPainter::~TGIFPainter() {
    // Stop wakes any delay in progress; waiting for the thread then keeps it from outliving the
    // members it uses.
    Stop();
    if (isRunning()) wait();
}

bool TGIFPainter::IsAsync() const { return (DrawOptions & DrawAsync) != 0; }

void TGIFPainter::Start() {
    if (IsAsync()) start();
}

void TGIFPainter::Stop() {
    Stopping = true;
    if (IsAsync()) {
        std::lock_guard<std::mutex> lock(WakeMutex);
        // Set under the mutex, so a delay that checks the flag and then waits cannot miss it in
        // between.
        WakeSignaled = true;
        if (WakeUpsToDropForTesting > 0)
            --WakeUpsToDropForTesting;
        else
            Wake.notify_all();
    }
}

void TGIFPainter::Synchronize(const std::function<void()>& Call) {
    // On the painter's own thread the call runs on the application's thread and this thread blocks
    // until it finishes; any other caller runs it directly.
    if (IsAsync() && QThread::currentThread() == this) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), Call, Qt::BlockingQueuedConnection);
    } else {
        Call();
    }
}

void TGIFPainter::Fire(const GifPainterEvent& Event) {
    if (!Event) return;
    Synchronize([&] { Event(this); });
}

// True when the delay ran out, false once stopped. It counts from Since, the previous frame's
// time, so painting time is part of it: 10 units are 120 ms, and after 30 ms of painting 90 ms are
// left.
bool TGIFPainter::WaitDelay(int Milliseconds, qint64 Since) {
    const qint64 until = Since + Milliseconds;
    if (IsAsync()) {
        std::unique_lock<std::mutex> lock(WakeMutex);
        if (HasWakeEvent) {
            ++DelaysBegunForTesting;
            // In short slices: a wake-up the C library loses costs a slice, not the whole delay.
            while (!WakeSignaled) {
                const qint64 left = until - nowMs();
                if (left <= 0) return !Stopping;
                Wake.wait_for(lock, std::chrono::milliseconds(std::min<qint64>(left, kLookAgainMs)));
            }
            // A signal ends the painter (the lock is held: no Stop() here).
            WakeSignaled = false;
            // The signal is used up and the painter ends, so the caller leaves its frame loop.
            Stopping = true;
            return false;
        }
        lock.unlock();
        // Stopping is only looked at after the whole sleep.
        QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, until - nowMs())));
        return !Stopping;
    }
    // Synchronous: sleeps of 100 ms, letting the caller's queue run in between.
    do {
        // Always at least one 100 ms slice, so a delay already over still costs up to 100 ms.
        QThread::msleep(100);
        QCoreApplication::processEvents();
    } while (nowMs() < until && !Stopping);
    return !Stopping;
}

void TGIFPainter::Execute() {
    try {
        // PaintFrame stops the painter when the canvas was not active here or is no longer active.
        if (DrawOptions & DrawCheckCanvas) CanvasWasActive = Canvas && Canvas->isActive();
        Fire(OnPainterStart);
        int loopCount = 1;
        int loopStart = 0;
        bool loopSeen = false;
        // An asynchronous painter shows its first frame without waiting; a synchronous one waits
        // through WaitDelay before it.
        int delay = IsAsync() ? 0 : 1;
        PreviousDisposal = 1;
        Painted = false;
        qint64 last = nowMs();
        while ((loopCount != 0 || (DrawOptions & DrawLoopForever)) && !Stopping) {
            if (Painted) Fire(OnAnimationLoop);
            for (int index = loopStart; !Stopping; ++index) {
                TGIFSubImage* frame = nullptr;
                // The frame list is read on the application's thread; a missing or empty frame
                // ends the pass.
                Synchronize([&] {
                    if (Image && index < Image->Images().Count()) frame = Image->Images().Frame(index);
                });
                if (!frame || frame->Empty()) break;
                CurrentFrame = index;
                if (delay < 1) {
                    QThread::yieldCurrentThread();
                } else {
                    Synchronize([&] {
                        // The frame's bitmap is made before the wait, so the delay covers that
                        // work.
                        if (!Stopping) frame->GetBitmap();
                    });
                    if (!WaitDelay(delay * PainterMsPerDelayUnit, last)) break;
                }
                last = nowMs();
                Disposal = frame->GraphicControlExtension ? uint8_t(frame->GraphicControlExtension->GetDisposal()) : 1;
                // Only the first loop extension counts; later passes start at its frame. An
                // asynchronous painter with zero loops or DrawLoopForever gets -1, which never
                // counts down to 0.
                if (const TGIFAppExtNSLoop* loop = loopExtension(frame); loop && !loopSeen) {
                    loopSeen = true;
                    loopCount = loop->Loops;
                    if (IsAsync() && (loop->Loops == 0 || (DrawOptions & DrawLoopForever))) loopCount = -1;
                    loopStart = index;
                }
                Fire(OnFramePaint);
                Synchronize([&] { PaintFrame(); });
                PreviousDisposal = Disposal;
                if (!(DrawOptions & DrawAnimate)) break;
                // A delay of 2 becomes 4 (48 ms); a synchronous painter is capped at 1000; a zero
                // delay becomes 10 (120 ms).
                const int frameDelay = frame->GraphicControlExtension ? frame->GraphicControlExtension->GetDelay() : 0;
                if (frameDelay != 0) {
                    delay = std::max(frameDelay, PainterMinimumDelay);
                    if (!IsAsync()) delay = std::min(delay, PainterMaximumSyncDelay);
                } else {
                    delay = PainterDefaultDelay;
                }
            }
            if (loopCount > 0) --loopCount;
            // Without both DrawAnimate and DrawLoop only one pass is played.
            if (!((DrawOptions & DrawAnimate) && (DrawOptions & DrawLoop))) break;
        }
    } catch (...) {
        // Any exception stops the painter, which still reports its end and detaches.
        Stop();
    }
    CurrentFrame = -1;
    try {
        Fire(OnPainterEnd);
    } catch (...) {
    }
    Synchronize([this] { Detach(); });
}

void TGIFPainter::Detach() {
    // A newer painter may already own the creator's slot; it is left alone.
    if (ReferencePlace && *ReferencePlace == this) *ReferencePlace = nullptr;
    ReferencePlace = nullptr;
    if (Image) Image->RemovePainter(this);
    Image = nullptr;
    BackgroundBuffer.reset();
    SaveBuffer.reset();
    InitialBackground.reset();
}

void TGIFPainter::PaintFrame() {
    if (Stopping || !Image || !Canvas) return;
    const int index = CurrentFrame;
    if (index < 0 || index >= Image->Images().Count()) return;
    TGIFSubImage* frame = Image->Images().Frame(index);
    if ((DrawOptions & DrawCheckCanvas) && (!CanvasWasActive || !Canvas->isActive())) {
        Stop();
        return;
    }
    const bool transparent = (DrawOptions & DrawTransparent) != 0;
    if (!BackgroundBuffer) {
        frame->Draw(*Canvas, Rect, transparent);
        Painted = true;
        return;
    }
    const QRect local(QPoint(0, 0), Rect.size());
    auto drawInto = [&](QImage& target) {
        QPainter p(&target);
        frame->Draw(p, local, transparent);
    };
    // Disposals 0 to 2 compose the frame in BackgroundBuffer and copy the whole buffer to the
    // canvas; for 2 the frame's area is then reset to background or to what lay beneath, ready for
    // the next frame.
    switch (Disposal) {
    case 0:
    case 1:
    case 2: {
        drawInto(*BackgroundBuffer);
        Canvas->drawImage(Rect.topLeft(), *BackgroundBuffer);
        if (Disposal == 2) {
            const QRect area = frame->ScaleRect(local);
            QPainter p(BackgroundBuffer.get());
            if (transparent && InitialBackground)
                p.drawImage(area.topLeft(), *InitialBackground, area);
            else
                p.fillRect(area, BackgroundColor);
        }
        break;
    }
    case 3:
        // Disposal 3 leaves BackgroundBuffer untouched so the next frame starts from the state
        // before this one: after disposal 0 or 1 the frame goes straight onto the canvas,
        // otherwise it is composed on a copy in SaveBuffer.
        if (PreviousDisposal <= 1) {
            frame->Draw(*Canvas, Rect, transparent);
        } else {
            *SaveBuffer = BackgroundBuffer->copy();
            drawInto(*SaveBuffer);
            Canvas->drawImage(Rect.topLeft(), *SaveBuffer);
        }
        break;
    default: return;  // reserved disposals are not painted
    }
    Painted = true;
}
