import { lazy, Suspense } from "react";
import { capabilitiesOf } from "../workspace/capabilities";
import { dbTypeOf } from "../stores/catalogStore";
import type { FormTab } from "../stores/tabStore";
import { ObjectFormHost } from "../object-forms/ObjectFormHost";
import "../forms/objectForms.css";

const TableForm = lazy(() => import("../table-form/TableForm"));

/** The body of a form tab: the table form, or the host with the kind's form. */
export default function FormTabView({ tab }: { tab: FormTab }) {
  if (tab.form.kind !== "table") return <ObjectFormHost tab={tab} />;
  if (!capabilitiesOf(dbTypeOf(tab.target.connectionId)).tableManagement) {
    return (
      <div className="viewer-empty">
        <p className="viewer-empty__text">Table management is not supported for this database type.</p>
      </div>
    );
  }
  return (
    <Suspense fallback={<div className="viewer-loading">Loading…</div>}>
      <TableForm tab={tab} />
    </Suspense>
  );
}
