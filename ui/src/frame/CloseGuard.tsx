import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { listen } from "../shell/events";
import { answerWindowClose, guardWindowClose } from "../shell/window";
import { changesStore, hasPendingChanges, sameTarget } from "../stores/changesStore";
import { jobStore } from "../stores/jobStore";
import { workspaceStore } from "../stores/workspaceStore";
import { Modal } from "../widgets/Modal";
import { closeQuestion, closeQuestionText } from "./closeQuestion";

const answer = (close: boolean) => answerWindowClose(close).catch(() => {});

/** Sends what the open workspace holds, refused entries again too; whether nothing is left. */
async function commitBeforeClose(): Promise<boolean> {
  // Fetched when asked for: the first paint does without the commit's code.
  const [{ commitAll }, { workspaceEffects }] = await Promise.all([
    import("../pending-changes/commit"),
    import("../pending-changes/workspaceEffects"),
  ]);
  const open = workspaceStore.getState().target;
  for (const change of changesStore.getState().changesQueue) {
    if (change.status === "failed" && sameTarget(change, open)) changesStore.getState().requeueChange(change.id);
  }
  await commitAll(workspaceEffects);
  return !hasPendingChanges();
}

/**
 * Keeps the window from closing over work not yet committed: while changes wait or a job runs,
 * the window's close asks here first, with Commit, Discard and Cancel.
 */
export function CloseGuard() {
  const queue = changesStore((state) => state.changesQueue);
  const jobs = jobStore((state) => state.jobs);
  const question = useMemo(() => closeQuestion(queue, jobs), [queue, jobs]);
  const guarded = question !== null;
  const [asked, setAsked] = useState(false);
  const [committing, setCommitting] = useState(false);
  // The window starts unguarded: only a change of the guard is sent.
  const sent = useRef(false);

  useEffect(() => {
    if (sent.current === guarded) return;
    sent.current = guarded;
    void guardWindowClose(guarded).catch(() => {});
  }, [guarded]);

  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let gone = false;
    void listen("close-requested", () => setAsked(true)).then((stop) => {
      if (gone) stop();
      else unlisten = stop;
    });
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);

  // The work ended while the question was on its way: nothing is left to ask about.
  useEffect(() => {
    if (asked && !question) {
      setAsked(false);
      void answer(true);
    }
  }, [asked, question]);

  const keep = useCallback(() => {
    if (committing) return;
    setAsked(false);
    void answer(false);
  }, [committing]);
  const discard = () => void answer(true);
  const commit = async () => {
    setCommitting(true);
    const done = await commitBeforeClose().finally(() => setCommitting(false));
    if (done) {
      void answer(true);
      return;
    }
    // What is left shows in the queue, with why it stayed.
    setAsked(false);
    void answer(false);
    if (!changesStore.getState().changesPanelExpanded) changesStore.getState().toggleChangesPanel();
  };

  if (!asked || !question) return null;
  const { title, detail } = closeQuestionText(question);
  const changes = question.changes > 0;
  return (
    <Modal
      title={title}
      onClose={keep}
      width="narrow"
      footer={
        <>
          <button type="button" className="btn btn--ghost" onClick={keep} disabled={committing}>
            Cancel
          </button>
          <button type="button" className="btn btn--danger" onClick={discard} disabled={committing}>
            {changes ? "Discard" : "Close"}
          </button>
          {changes && (
            <button type="button" className="btn btn--primary" onClick={() => void commit()} disabled={committing} autoFocus>
              {committing ? "Committing…" : "Commit"}
            </button>
          )}
        </>
      }
    >
      <p className="confirm__message">{detail}</p>
    </Modal>
  );
}
