// The ordered book runner: what begins and what is ended after a Cancel or
// a book that ends the run, and a book whose work throws. Workers are held
// by gates the books open for one another, so no outcome hangs on timing.
#include "publish/BookRunner.h"
#include "core/CancelState.h"
#include "platform/base/WorkThreads.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qfm {
namespace {

/// The books of one run: what each does on its worker, which began, and
/// which the run ended.
class Books {
public:
    using Work = std::function<void(qsizetype index, BookTask &task)>;

    struct Task : BookTask {
        Task(Books &books, qsizetype index) : books(books), index(index) {}
        ~Task() override { books.letGo(index); }
        void work() override
        {
            books.began(index);
            if (books.m_work)
                books.m_work(index, *this);
        }
        Books &books;
        qsizetype index;
    };

    explicit Books(Work work) : m_work(std::move(work)) {}

    qsizetype run(BookRunner &runner, qsizetype count)
    {
        return runner.run(
            count, [this](qsizetype index) { return std::make_unique<Task>(*this, index); },
            [this](BookTask &task) {
                auto &book = static_cast<Task &>(task);
                ended.push_back(book.index);
                thrown.push_back(book.thrown());
                events.push_back({'e', book.index});
                return true;
            },
            [this](qsizetype index) {
                heard.push_back(index);
                events.push_back({'h', index});
                if (onHeard)
                    onHeard(index);
            });
    }

    std::set<qsizetype> begun()
    {
        const std::lock_guard lock(m_mutex);
        return m_began;
    }

    /// The books let go on the thread that runs the run.
    std::set<qsizetype> letGoOnRunThread()
    {
        const std::lock_guard lock(m_mutex);
        return m_letGoOnRunThread;
    }

    std::vector<qsizetype> ended;
    std::vector<QString> thrown;
    /// The books the run said had ended, as it said so.
    std::vector<qsizetype> heard;
    std::function<void(qsizetype index)> onHeard;
    /// Heard ('h') and ended ('e'), in the order they came.
    std::vector<std::pair<char, qsizetype>> events;

    /// Every book ended was heard of first, and no other.
    bool eachEndedWasHeardFirst() const
    {
        std::set<qsizetype> heardSoFar;
        for (const auto &[kind, index] : events) {
            if (kind == 'h' && !heardSoFar.insert(index).second)
                return false;
            if (kind == 'e' && !heardSoFar.count(index))
                return false;
        }
        return heardSoFar.size() == ended.size();
    }

private:
    void began(qsizetype index)
    {
        const std::lock_guard lock(m_mutex);
        m_began.insert(index);
    }

    void letGo(qsizetype index)
    {
        const std::lock_guard lock(m_mutex);
        if (std::this_thread::get_id() == m_runThread)
            m_letGoOnRunThread.insert(index);
    }

    Work m_work;
    const std::thread::id m_runThread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::set<qsizetype> m_began;
    std::set<qsizetype> m_letGoOnRunThread;
};

/// The books held by gates need three work threads at most, or as many as
/// Qt's own pool has.
class BookRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_poolSize = workThreads().maxThreadCount();
        workThreads().setMaxThreadCount(
            std::max({m_poolSize, 3, QThreadPool::globalInstance()->maxThreadCount()}));
    }
    void TearDown() override { workThreads().setMaxThreadCount(m_poolSize); }

    CancelState cancel;

private:
    int m_poolSize = 0;
};

TEST_F(BookRunnerTest, NoBookBeginsAfterCancelAndEveryBookThatRanWholeIsEnded)
{
    // Book 0 is held until book 1 has pressed Cancel, so book 2, handed
    // out beside them, can only be taken after the Cancel.
    std::promise<void> cancelled;
    std::shared_future<void> gate = cancelled.get_future().share();
    Books books([&](qsizetype index, BookTask &) {
        if (index == 0)
            gate.wait();
        if (index == 1) {
            cancel.cancel();
            cancelled.set_value();
        }
    });
    const auto operation = cancel.begin();
    BookRunner runner(cancel, 2);
    EXPECT_EQ(books.run(runner, 12), 2);
    EXPECT_TRUE(runner.stopped());
    EXPECT_EQ(books.begun(), (std::set<qsizetype>{0, 1}));
    // Book 1 ended whole on its thread after the Cancel: what it did is
    // ended too, after the book the Cancel stopped at.
    EXPECT_EQ(books.ended, (std::vector<qsizetype>{0, 1}));
    EXPECT_TRUE(books.eachEndedWasHeardFirst());
}

TEST_F(BookRunnerTest, ABookThatEndsTheRunBeginsNoLaterBookAndOnesUnderWayAreStillEnded)
{
    std::promise<void> secondBegun;
    std::shared_future<void> gate = secondBegun.get_future().share();
    BookRunner runner(cancel, 2);
    Books books([&](qsizetype index, BookTask &task) {
        if (index == 0) {
            // Fails in a way that ends the run, once book 1 is under way.
            gate.wait();
            task.endsRun = true;
        }
        if (index == 1) {
            secondBegun.set_value();
            // Its thread takes no other book before the stop is known.
            while (!runner.stopped())
                std::this_thread::yield();
        }
    });
    const auto operation = cancel.begin();
    EXPECT_EQ(books.run(runner, 12), 2);
    EXPECT_EQ(books.begun(), (std::set<qsizetype>{0, 1}));
    EXPECT_EQ(books.ended, (std::vector<qsizetype>{0, 1}));
}

TEST_F(BookRunnerTest, WhatAWorkerThrowsBecomesItsBooksFailureAndTheRunGoesOn)
{
    Books books([](qsizetype index, BookTask &) {
        if (index == 1)
            throw std::runtime_error("the disk is full");
        if (index == 2)
            throw 42;
    });
    const auto operation = cancel.begin();
    BookRunner runner(cancel, 3);
    EXPECT_EQ(books.run(runner, 4), 4);
    EXPECT_FALSE(runner.stopped());
    EXPECT_EQ(books.ended, (std::vector<qsizetype>{0, 1, 2, 3}));
    EXPECT_EQ(books.thrown, (std::vector<QString>{QString(), QStringLiteral("the disk is full"),
                                                  QStringLiteral("An unexpected error occurred."),
                                                  QString()}));
}

TEST_F(BookRunnerTest, BooksAreEndedInTheOrderOfTheWalkWhateverOrderTheyFinishIn)
{
    // Book 0 is held until book 3 has done its work.
    std::promise<void> lastDone;
    std::shared_future<void> gate = lastDone.get_future().share();
    Books books([&](qsizetype index, BookTask &) {
        if (index == 0)
            gate.wait();
        if (index == 3)
            lastDone.set_value();
    });
    const auto operation = cancel.begin();
    BookRunner runner(cancel, 3);
    EXPECT_EQ(books.run(runner, 6), 6);
    EXPECT_EQ(books.ended, (std::vector<qsizetype>{0, 1, 2, 3, 4, 5}));
}

TEST_F(BookRunnerTest, TheRunHearsOfBooksAsTheyEndBeforeEndingThemInOrder)
{
    // Book 0 is held until the run has heard that book 3 ended.
    std::promise<void> thirdHeard;
    std::shared_future<void> gate = thirdHeard.get_future().share();
    Books books([&](qsizetype index, BookTask &) {
        if (index == 0)
            gate.wait();
    });
    books.onHeard = [&](qsizetype index) {
        if (index == 3)
            thirdHeard.set_value();
    };
    const auto operation = cancel.begin();
    BookRunner runner(cancel, 3);
    EXPECT_EQ(books.run(runner, 6), 6);
    EXPECT_EQ(books.ended, (std::vector<qsizetype>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(books.heard.size(), 6u);
    EXPECT_LT(std::find(books.heard.begin(), books.heard.end(), 3),
              std::find(books.heard.begin(), books.heard.end(), 0));
    EXPECT_TRUE(books.eachEndedWasHeardFirst());
}

TEST_F(BookRunnerTest, ABookThatLeftItselfAsItWasAtACancelIsNotEnded)
{
    // Book 0 works until it is told the run stopped; book 1 presses
    // Cancel once book 0 is under way.
    std::promise<void> firstBegun;
    std::shared_future<void> gate = firstBegun.get_future().share();
    bool told = false;
    Books books([&](qsizetype index, BookTask &task) {
        if (index == 0) {
            firstBegun.set_value();
            while (!task.stopRequested())
                std::this_thread::yield();
            told = true;
            task.abandoned = true;
        }
        if (index == 1) {
            gate.wait();
            cancel.cancel();
        }
    });
    const auto operation = cancel.begin();
    BookRunner runner(cancel, 2);
    EXPECT_EQ(books.run(runner, 6), 1);
    EXPECT_TRUE(told);
    EXPECT_TRUE(runner.stopped());
    EXPECT_EQ(books.begun(), (std::set<qsizetype>{0, 1}));
    // Book 1, which pressed Cancel, ran whole; the other was never heard of.
    EXPECT_EQ(books.ended, (std::vector<qsizetype>{1}));
    EXPECT_EQ(books.heard, (std::vector<qsizetype>{1}));
    EXPECT_TRUE(books.eachEndedWasHeardFirst());
    // The abandoned book is let go on its own thread, beside the others,
    // not on the thread that waits for the end of the run.
    EXPECT_EQ(books.letGoOnRunThread().count(0), 0u);
}

TEST_F(BookRunnerTest, QtsOwnThreadPoolStaysFreeWhileEveryBookIsHeld)
{
    // As many books as Qt's pool has threads, all under way and held
    // until the check below is done: Qt's painting waits for a thread of
    // that pool, so it must have one while books run.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    std::promise<void> checked;
    std::shared_future<void> gate = checked.get_future().share();
    std::mutex mutex;
    std::condition_variable allBegun;
    int begun = 0;
    Books books([&](qsizetype, BookTask &) {
        {
            const std::lock_guard lock(mutex);
            ++begun;
        }
        allBegun.notify_all();
        gate.wait();
    });

    bool qtPoolHadAThread = false;
    std::thread checker([&] {
        {
            std::unique_lock lock(mutex);
            allBegun.wait(lock, [&] { return begun == threads; });
        }
        std::promise<void> ran;
        qtPoolHadAThread = QThreadPool::globalInstance()->tryStart([&ran] { ran.set_value(); });
        if (qtPoolHadAThread)
            ran.get_future().wait();
        checked.set_value();
    });
    const auto operation = cancel.begin();
    BookRunner runner(cancel, threads);
    EXPECT_EQ(books.run(runner, threads), threads);
    checker.join();
    EXPECT_TRUE(qtPoolHadAThread);
}

} // namespace
} // namespace qfm
