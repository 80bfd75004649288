import type { ObjectTab } from "../../stores/tabStore";
import { displayName } from "../../workspace/items";
import { IndexPanel, ConstraintPanel } from "./IndexPanel";
import { RoleDetail } from "./RoleDetail";
import { RoutinePanel } from "./RoutinePanel";
import { EnumPanel, ExtensionPanel, HypertablePanel, SequencePanel, TriggerPanel } from "./SmallPanels";
import "../objectsView.css";

/** The read-only detail of an object tab, by its type. */
export default function ObjectPanel({ tab }: { tab: ObjectTab }) {
  const item = tab.objectItem;
  const body = (() => {
    switch (tab.objectType) {
      case "functions":
      case "procedures":
        return <RoutinePanel item={item} />;
      case "indexes":
        return <IndexPanel item={item} />;
      case "constraints":
        return <ConstraintPanel item={item} />;
      case "triggers":
        return <TriggerPanel item={item} />;
      case "sequences":
        return <SequencePanel item={item} />;
      case "enums":
        return <EnumPanel item={item} />;
      case "extensions":
        return <ExtensionPanel item={item} />;
      case "hypertables":
        return <HypertablePanel item={item} />;
      case "roles":
        return <RoleDetail item={item} connectionId={tab.target.connectionId} />;
      default:
        return null;
    }
  })();
  return (
    <section className="object-panel" aria-label={displayName(item)}>
      {body}
    </section>
  );
}
