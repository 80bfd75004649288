import { useCallback, useRef, useState, type ComponentType } from "react";
import * as api from "../api";
import { dbTypeOf } from "../stores/catalogStore";
import { errorText } from "../shell/errorText";
import { tabStore, type FormKind, type FormTab } from "../stores/tabStore";
import { KIND_FORMS } from "./kinds";
import type { KindFormProps } from "./kinds/types";
import { formHeading } from "../forms/formHeading";
import { previewText, requestDescription, requestObject, stageStatements } from "../forms/staging";
import { SqlPreview, ViewSwitch } from "../forms/SqlPreview";
import { useFirstFieldFocus } from "../forms/useFirstFieldFocus";
import { usePreview } from "../forms/usePreview";
import { useTouched } from "../forms/useTouched";
import { formErrorText } from "./formError";

/** Asks the DDL builder for one form's statements. */
export const askDdl = (connectionId: string, kind: FormKind, params: unknown) =>
  api.buildObjectDdl(connectionId, kind, params);

/**
 * The host of every form but the table's: the header with the view switch and "Stage", the
 * kind's form or the SQL view, and the preview's error in red. Every change of the params asks
 * for a new preview; "Stage" asks again and stages each statement.
 */
export function ObjectFormHost({ tab }: { tab: FormTab }) {
  const { form, target } = tab;
  const { connectionId } = target;
  const [view, setView] = useState<"visual" | "sql">("visual");
  const [staging, setStaging] = useState(false);
  const [stageError, setStageError] = useState<string | null>(null);
  const section = useRef<HTMLElement>(null);
  useFirstFieldFocus(section);
  const preview = usePreview(
    () => askDdl(connectionId, form.kind, form.params).then(previewText),
    form.params,
  );
  const setParams = useCallback(
    (params: Record<string, unknown>) => tabStore.getState().updateFormTabParams(tab.id, params),
    [tab.id],
  );
  const Kind = KIND_FORMS[form.kind] as ComponentType<KindFormProps> | undefined;
  const touched = useTouched(form.params);
  // A press of Stage counts as typing: its refusal shows whatever it is.
  const error = formErrorText(preview.error, form.kind, form.params, touched) ?? formErrorText(stageError, form.kind, form.params, true);

  const stage = async () => {
    setStaging(true);
    setStageError(null);
    try {
      const statements = await askDdl(connectionId, form.kind, form.params);
      stageStatements(statements, requestDescription(form.mode, form.kind, form.params), target, {
        object: requestObject(form.params),
      });
      tabStore.getState().closeTab(tab.id);
    } catch (reason) {
      setStageError(errorText(reason));
      setStaging(false);
    }
  };

  return (
    <section ref={section} className="object-form" aria-label={form.title}>
      <header className="object-form__header">
        <h2 className="object-form__heading">{formHeading(form.mode, form.kind)}</h2>
        <ViewSwitch view={view} onChange={setView} />
        <button
          type="button"
          className="btn btn--primary btn--small"
          disabled={preview.error !== null || staging || !!form.notice}
          onClick={() => void stage()}
        >
          Stage
        </button>
      </header>
      {form.notice && (
        <p className="object-form__notice" role="status">
          {form.notice}
        </p>
      )}
      <div className="object-form__body">
        {view === "visual" ? (
          Kind ? (
            <Kind params={form.params} setParams={setParams} tab={tab} />
          ) : null
        ) : (
          <SqlPreview text={preview.text} engine={dbTypeOf(connectionId)} />
        )}
        {error !== null && (
          <p className="object-form__error" role="alert">
            {error}
          </p>
        )}
      </div>
    </section>
  );
}
