import { AlertIcon } from "../widgets/icons";
import { installHint } from "./installHints";
import { missingSentence, missingTitle, toolPresent, type JobForm, type ToolEngine, type ToolState } from "./toolEngine";

export interface ToolNoticeProps {
  form: JobForm;
  engine: Exclude<ToolEngine, "sqlite">;
  tools: readonly ToolState[];
  /** The web view's platform text, which picks the install hint. */
  platform?: string;
}

/** The amber notice that stands in for a form whose client tools are missing. */
export function ToolNotice({ form, engine, tools, platform = navigator.platform }: ToolNoticeProps) {
  return (
    <div className="tools-notice" role="status">
      <h3 className="tools-notice__title">
        <AlertIcon /> {missingTitle(form, engine)}
      </h3>
      <p>{missingSentence(form, engine)}</p>
      {form === "sync" ? (
        <ul className="tools-notice__list">
          {tools
            .filter((tool) => !toolPresent(tool))
            .map((tool) => (
              <li key={tool.name}>{`${tool.name} is missing.`}</li>
            ))}
        </ul>
      ) : (
        <pre className="tools-notice__hint">{installHint(engine, form, platform)}</pre>
      )}
    </div>
  );
}
