import { useEffect, useRef, useState } from "react";
import { errorText } from "../shell/errorText";
import type { ChangeTarget } from "../stores/changesStore";
import type { FormKind } from "../stores/tabStore";
import { toastStore } from "../stores/toastStore";
import { DependenciesDialog, type Dependent } from "./DependenciesDialog";
import { dependentsOf, dropObject } from "./dropObject";
import type { FormItem } from "./formParams";
import "./objectForms.css";

export interface DropFlowProps {
  target: ChangeTarget;
  kind: FormKind;
  item: FormItem;
  onClose: () => void;
  /** The drop was staged: the list may refresh. */
  onDropped: () => void;
}

/**
 * "Drop…": the object's dependents first, then the drop staged on "Proceed".
 * The dialog closes only once the drop is staged; a refused statement stays
 * in it so the user sees why nothing was queued.
 */
export function DropFlow({ target, kind, item, onClose, onDropped }: DropFlowProps) {
  const [dependents, setDependents] = useState<Dependent[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  useEffect(() => {
    let current = true;
    setError(null);
    void dependentsOf(target.connectionId, kind, item).then((found) => current && setDependents(found));
    return () => {
      current = false;
    };
  }, [target.connectionId, kind, item]);
  if (dependents === null) return null;
  const proceed = async () => {
    setError(null);
    setBusy(true);
    try {
      await dropObject(target, kind, item);
    } catch (reason) {
      // Closed meanwhile: the failure still has to reach the user.
      if (shown.current) setError(errorText(reason));
      else toastStore.getState().notify(errorText(reason), "error");
      return;
    } finally {
      if (shown.current) setBusy(false);
    }
    if (shown.current) onClose();
    onDropped();
  };
  return (
    <DependenciesDialog dependents={dependents} onCancel={onClose} onProceed={() => void proceed()} error={error} busy={busy} />
  );
}
