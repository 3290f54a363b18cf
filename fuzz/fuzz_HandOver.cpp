// The reader of hand-over frames on any bytes, fed whole, in three pieces cut
// where the input's first two bytes say, and byte by byte: every way of
// feeding reads the same frames and ends the same way, and every frame read
// is written back as exactly the bytes it was read from (a frame has one way
// of being written, so no two peers can read one differently).
#include "FuzzSupport.h"
#include "platform/HandOver.h"
#include <QByteArrayView>
#include <vector>

namespace {

struct TRun {
    std::vector<THandOverMessage> Frames;
    TFrameReader::TResult End = TFrameReader::TResult::NeedMore;
    TFrameReader::TFault Fault = TFrameReader::TFault::None;
    qsizetype Pending = 0;
};

TRun Read(const QByteArray& Stream, const std::vector<qsizetype>& Cuts)
{
    TRun Run;
    TFrameReader Reader;
    qsizetype From = 0;
    std::vector<qsizetype> Ends = Cuts;
    Ends.push_back(Stream.size());
    for (const qsizetype To : Ends) {
        TFrameReader::TResult Result = Reader.Feed(QByteArrayView(Stream).sliced(From, To - From));
        From = To;
        while (Result == TFrameReader::TResult::Frame) {
            Run.Frames.push_back(Reader.Message());
            Result = Reader.Feed({});
        }
        Run.End = Result;
        if (Result == TFrameReader::TResult::Malformed)
            break;
    }
    Run.Fault = Reader.Fault();
    Run.Pending = Reader.Pending();
    return Run;
}

void Same(const TRun& A, const TRun& B, const QByteArray& Stream, const char* How)
{
    PV_EXPECT(A.Frames == B.Frames && A.End == B.End && A.Fault == B.Fault, "any way of feeding reads the same",
        { "Stream", CLiteral(Stream) }, { "Feeding", How }, { "Frames", NumberText(qint64(A.Frames.size())) },
        { "Frames so", NumberText(qint64(B.Frames.size())) }, { "End", NumberText(int(A.End)) },
        { "End so", NumberText(int(B.End)) }, { "Fault", NumberText(int(A.Fault)) },
        { "Fault so", NumberText(int(B.Fault)) });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2)
        return 0;
    const QByteArray Stream(reinterpret_cast<const char*>(Data) + 2, qsizetype(Size - 2));
    qsizetype A = qsizetype(Data[0]) * Stream.size() / 255, B = qsizetype(Data[1]) * Stream.size() / 255;
    if (A > B)
        std::swap(A, B);

    const TRun Whole = Read(Stream, {});
    Same(Whole, Read(Stream, { A, B }), Stream, "in three pieces");
    if (Stream.size() <= 4096) {
        std::vector<qsizetype> Every;
        for (qsizetype I = 1; I < Stream.size(); ++I)
            Every.push_back(I);
        Same(Whole, Read(Stream, Every), Stream, "byte by byte");
    }

    qsizetype At = 0;
    for (const THandOverMessage& Frame : Whole.Frames) {
        const QByteArray Written = EncodeHandOver(Frame);
        PV_EXPECT(Written == Stream.mid(At, Written.size()), "a frame read is written back as it came",
            { "Stream", CLiteral(Stream) }, { "At", NumberText(At) }, { "Written", CLiteral(Written) });
        At += Written.size();
    }
    // What is neither a frame nor a fault waits, and only that: nothing of
    // a frame read stays behind, nothing is kept after a fault.
    if (Whole.End == TFrameReader::TResult::NeedMore)
        PV_EXPECT(Whole.Pending == Stream.size() - At, "the rest of the stream waits",
            { "Stream", CLiteral(Stream) }, { "Pending", NumberText(Whole.Pending) });
    else
        PV_EXPECT(Whole.Pending == 0 && Whole.Fault != TFrameReader::TFault::None, "a fault keeps nothing",
            { "Stream", CLiteral(Stream) }, { "Pending", NumberText(Whole.Pending) });
    if (Whole.End == TFrameReader::TResult::NeedMore && Stream.size() - At >= HandOverHeaderSize)
        PV_EXPECT(Stream.size() - At < HandOverHeaderSize + MaxHandOverPayload, "no more waits than one frame",
            { "Pending", NumberText(Whole.Pending) });
    return 0;
}
