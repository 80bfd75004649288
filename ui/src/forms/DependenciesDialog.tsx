import { useEffect, useRef, useState } from "react";
import { errorText } from "../shell/errorText";
import { toastStore } from "../stores/toastStore";
import { Modal } from "../widgets/Modal";

/** One object that depends on the one to drop. */
export interface Dependent {
  name: string;
  class: string;
}

/** The dependents of a get_object_dependencies reply, as the dialog lists them. */
export function asDependents(found: unknown): Dependent[] {
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  return (Array.isArray(found) ? (found as Record<string, unknown>[]) : []).map((d) => ({ name: text(d.name), class: text(d.class) }));
}

// The catalogs a dependent is found in, by the word for what it is.
const CLASS_WORDS: Readonly<Record<string, string>> = {
  pg_class: "relation",
  pg_proc: "function",
  pg_trigger: "trigger",
  pg_type: "type",
  pg_constraint: "constraint",
};

// What a schema's contents are, by the kind letter of the relation.
const RELATION_WORDS: Readonly<Record<string, string>> = {
  r: "table",
  v: "view",
  m: "materialized view",
  S: "sequence",
  i: "index",
  c: "type",
};

/**
 * What a dependent is, in words: "trigger" for pg_trigger, "table" for a schema's relation of
 * kind r ("pg_class: r"); another catalog without its prefix.
 */
export function dependentKind(cls: string): string {
  const relation = /^pg_class: (\w)$/.exec(cls)?.[1];
  if (relation !== undefined) return RELATION_WORDS[relation] ?? "relation";
  return CLASS_WORDS[cls] ?? cls.replace(/^pg_/, "");
}

/** The dependents, one a line: the name and what it is. */
export function DependentsList({ dependents }: { dependents: readonly Dependent[] }) {
  return (
    <ul className="dependencies-dialog__list">
      {dependents.map((d, i) => (
        <li key={i}>{`${d.name} (${dependentKind(d.class)})`}</li>
      ))}
    </ul>
  );
}

/** What depends on an object, only to be read: nothing here drops anything. */
export function DependentsView({ dependents, onClose }: { dependents: readonly Dependent[]; onClose: () => void }) {
  return (
    <Modal
      title="Dependencies"
      onClose={onClose}
      width="narrow"
      footer={
        <button type="button" className="btn" onClick={onClose}>
          Close
        </button>
      }
    >
      {dependents.length === 0 ? (
        <p>Nothing depends on this object.</p>
      ) : (
        <>
          <p>The following depend on this object:</p>
          <DependentsList dependents={dependents} />
        </>
      )}
    </Modal>
  );
}

export interface DependenciesDialogProps {
  dependents: readonly Dependent[];
  onCancel: () => void;
  onProceed: () => void;
  /** Why the last Proceed failed; the dialog stays open to show it. */
  error?: string | null;
  /** Proceed's work is running: a second press would stage twice. */
  busy?: boolean;
}

/** What depends on an object about to be dropped; with dependents, Proceed waits for a tick. */
export function DependenciesDialog({ dependents, onCancel, onProceed, error = null, busy = false }: DependenciesDialogProps) {
  const [understood, setUnderstood] = useState(false);
  const blocked = dependents.length > 0 && !understood;
  return (
    <Modal
      title="Dependencies"
      onClose={onCancel}
      width="narrow"
      footer={
        <>
          <button type="button" className="btn" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="btn btn--danger" disabled={blocked || busy} onClick={onProceed}>
            Proceed
          </button>
        </>
      }
    >
      {dependents.length === 0 ? (
        <p>No dependencies — safe to drop.</p>
      ) : (
        <>
          <p>The following depend on this object and will be removed with CASCADE:</p>
          <DependentsList dependents={dependents} />
          <label className="object-form__check">
            <input type="checkbox" checked={understood} onChange={(event) => setUnderstood(event.target.checked)} />
            <span>I understand these will be dropped.</span>
          </label>
        </>
      )}
      {error !== null && (
        <p className="object-form__error" role="alert">
          {error}
        </p>
      )}
    </Modal>
  );
}

/**
 * Proceed's work for a dependencies dialog: busy while it runs; a failure shown in the dialog
 * (or as a notification when the dialog was closed meanwhile), which then stays open; on
 * success the dialog closes and `onDone` runs.
 */
export function useProceed(work: () => Promise<void>, onClose: () => void, onDone: () => void = () => {}) {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  const proceed = async () => {
    setError(null);
    setBusy(true);
    try {
      await work();
    } catch (reason) {
      if (shown.current) setError(errorText(reason));
      else toastStore.getState().notify(errorText(reason), "error");
      return;
    } finally {
      if (shown.current) setBusy(false);
    }
    if (shown.current) onClose();
    onDone();
  };
  return { proceed: () => void proceed(), error, busy, clearError: () => setError(null) };
}
