import { useEffect, useState } from "react";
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

/** "Drop…": the object's dependents first, then the drop staged on "Proceed". */
export function DropFlow({ target, kind, item, onClose, onDropped }: DropFlowProps) {
  const [dependents, setDependents] = useState<Dependent[] | null>(null);
  useEffect(() => {
    let current = true;
    void dependentsOf(target.connectionId, kind, item).then((found) => current && setDependents(found));
    return () => {
      current = false;
    };
  }, [target.connectionId, kind, item]);
  if (dependents === null) return null;
  return (
    <DependenciesDialog
      dependents={dependents}
      onCancel={onClose}
      onProceed={() => {
        onClose();
        dropObject(target, kind, item).then(onDropped, (reason: unknown) =>
          toastStore.getState().notify(errorText(reason), "error"),
        );
      }}
    />
  );
}
