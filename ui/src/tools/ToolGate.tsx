import type { ReactNode } from "react";
import { checkingText, toolPresent, type JobForm, type ToolEngine } from "./toolEngine";
import { ToolNotice } from "./ToolNotice";
import type { ToolCheck } from "./useToolCheck";

/** The form's fields once its tools are known to be there; the check's line or the notice until then. */
export function ToolGate(props: { form: JobForm; engine: ToolEngine | null; check: ToolCheck; children: ReactNode }) {
  const { form, engine, check } = props;
  if (engine === null || engine === "sqlite" || check.state === "none") return <>{props.children}</>;
  if (check.state === "checking") {
    return (
      <p className="tools-form__checking" role="status">
        {checkingText(form, engine)}
      </p>
    );
  }
  if (!check.tools.every(toolPresent)) return <ToolNotice form={form} engine={engine} tools={check.tools} />;
  return <>{props.children}</>;
}
