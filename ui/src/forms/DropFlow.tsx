import { useEffect, useState } from "react";
import type { ChangeTarget } from "../stores/changesStore";
import type { FormKind } from "../stores/tabStore";
import { DependenciesDialog, useProceed, type Dependent } from "./DependenciesDialog";
import { dependentsOf, dropObject } from "./dropObject";
import type { ObjectItem } from "../workspace/items";
import "./objectForms.css";

export interface DropFlowProps {
  target: ChangeTarget;
  kind: FormKind;
  item: ObjectItem;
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
  const { proceed, error, busy, clearError } = useProceed(() => dropObject(target, kind, item), onClose, onDropped);
  useEffect(() => {
    let current = true;
    clearError();
    void dependentsOf(target.connectionId, kind, item).then((found) => current && setDependents(found));
    return () => {
      current = false;
    };
  }, [target.connectionId, kind, item]);
  if (dependents === null) return null;
  return (
    <DependenciesDialog dependents={dependents} onCancel={onClose} onProceed={proceed} error={error} busy={busy} />
  );
}
