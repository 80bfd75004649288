import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { commitHint } from "../frame/keyHint";
import { changesStore, isUncommitted } from "../stores/changesStore";
import { useEscapeKey, useOutsidePress } from "../widgets/useOutsidePress";
import { LayersIcon } from "../widgets/icons";
import { keepClearRects, onKeepClearMoved } from "../widgets/keepClear";
import { avoidingOffset, type Offset } from "./avoidCells";
import { ChangeCard } from "./ChangeCard";
import { commitAll, targetEngine, type CommitEffects } from "./commit";
import { queueItems } from "./labels";
import { sqlPreview } from "./preview";
import { workspaceEffects } from "./workspaceEffects";
import "./pendingChanges.css";
import { workspaceStore } from "../stores/workspaceStore";

const isCommitKey = (event: KeyboardEvent) => (event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s";

/** The "Changes queue" button at the right of the tab bar and its "Pending Changes" popover. */
export function PendingChangesButton({ effects = workspaceEffects }: { effects?: CommitEffects }) {
  const queue = changesStore((state) => state.changesQueue);
  const expanded = changesStore((state) => state.changesPanelExpanded);
  const open = workspaceStore((state) => state.target);
  const [mode, setMode] = useState<"visual" | "sql">("visual");
  const ref = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const pendingCount = queue.filter((c) => c.status === "pending").length;
  const shown = expanded && queue.length > 0;
  const panel = useRef<HTMLElement>(null);
  // Moved below the active cell and its message so as never to cover them; null while there is
  // no room for that, and the popover stays collapsed until the user asks for it (`forced`,
  // until the cell moves again).
  const [offset, setOffset] = useState<Offset | null>({ dx: 0, dy: 0 });
  const [forced, setForced] = useState(false);
  const offsetNow = useRef(offset);
  offsetNow.current = offset;
  const place = useCallback(() => {
    const element = panel.current;
    if (!element) return;
    const box = element.getBoundingClientRect();
    const was = offsetNow.current ?? { dx: 0, dy: 0 };
    const natural = { left: box.left - was.dx, right: box.right - was.dx, top: box.top - was.dy, bottom: box.bottom - was.dy };
    const next = avoidingOffset(natural, keepClearRects(), { width: window.innerWidth, height: window.innerHeight });
    setOffset((current) => (current?.dx === next?.dx && current?.dy === next?.dy ? current : next));
  }, []);
  useLayoutEffect(() => {
    if (shown) place();
    else setForced(false);
  });
  const collapsed = offset === null && !forced;
  useEffect(() => {
    if (!shown) return;
    const stop = onKeepClearMoved(() => {
      setForced(false);
      place();
    });
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    return () => {
      stop();
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
    };
  }, [shown, place]);

  const close = useCallback(() => {
    if (changesStore.getState().changesPanelExpanded) changesStore.getState().toggleChangesPanel();
  }, []);
  const escape = useCallback(() => {
    close();
    button.current?.focus();
  }, [close]);
  useOutsidePress(ref, shown, close);
  useEscapeKey(shown, escape);
  const commit = useCallback(() => void commitAll(effects), [effects]);
  const retry = useCallback(
    (ids: readonly string[]) => {
      for (const id of ids) changesStore.getState().requeueChange(id);
      commit();
    },
    [commit],
  );
  const refusedCount = queue.filter((c) => c.status === "failed").length;

  // The commit key works whenever something waits to be committed, the popover open or not.
  useEffect(() => {
    if (pendingCount === 0) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isCommitKey(event)) return;
      event.preventDefault();
      commit();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [pendingCount, commit]);

  return (
    <div className="changes-queue" ref={ref}>
      <button
        ref={button}
        type="button"
        className={pendingCount > 0 ? "btn btn--ghost btn--small changes-queue__button--pending" : "btn btn--ghost btn--small"}
        aria-label="Changes queue"
        title="Changes queue"
        aria-expanded={shown && !collapsed}
        onClick={() => {
          if (queue.length === 0) return;
          // Collapsed to keep the active cell clear, it opens where it is asked to.
          if (shown && collapsed) setForced(true);
          else changesStore.getState().toggleChangesPanel();
        }}
      >
        <LayersIcon size="1rem" />
        {pendingCount > 0 && <span className="count-badge changes-queue__badge">{pendingCount}</span>}
        {refusedCount > 0 && (
          <span className="count-badge changes-queue__refused" aria-label={`${refusedCount} refused`}>
            {refusedCount}
          </span>
        )}
      </button>
      {shown && (
        <section
          ref={panel}
          className="changes-popover"
          aria-label="Pending Changes"
          aria-hidden={collapsed || undefined}
          style={
            collapsed
              ? { visibility: "hidden" }
              : offset && (offset.dx !== 0 || offset.dy !== 0)
                ? { transform: `translate(${offset.dx}px, ${offset.dy}px)` }
                : undefined
          }
        >
          <header className="changes-popover__header">
            <h2 className="changes-popover__title">Pending Changes</h2>
            <div className="changes-popover__modes" role="group" aria-label="View">
              {(["visual", "sql"] as const).map((m) => (
                <button
                  key={m}
                  type="button"
                  className="changes-popover__mode"
                  aria-pressed={mode === m}
                  onClick={() => setMode(m)}
                >
                  {m === "visual" ? "Visual" : "SQL"}
                </button>
              ))}
            </div>
          </header>
          <ul className="changes-popover__list">
            {mode === "visual"
              ? queueItems(queue).map(({ change, members }) => (
                  <ChangeCard key={change.id} change={change} members={members} open={open} onRetry={retry} />
                ))
              : // The statements still to run, the refused ones with why; what was committed shows in the visual view.
                queue.filter(isUncommitted).map((change) => (
                  <li key={change.id} className={`change-sql change-card--${change.status}`} data-change-id={change.id}>
                    <pre>{sqlPreview(change, targetEngine(change))}</pre>
                    {change.status === "failed" && <div className="change-card__error">Refused: {change.error}</div>}
                  </li>
                ))}
          </ul>
          <footer className="changes-popover__footer">
            <button type="button" className="btn btn--ghost btn--small" onClick={() => changesStore.getState().clearChanges()}>
              Clear All
            </button>
            <button type="button" className="btn btn--primary btn--small" disabled={pendingCount === 0} onClick={commit}>
              Commit All ({pendingCount})<kbd className="changes-popover__hint">{commitHint()}</kbd>
            </button>
          </footer>
        </section>
      )}
    </div>
  );
}
