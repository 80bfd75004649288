import type { ComponentType } from "react";
import type { FormKind } from "../../stores/tabStore";
import { ConstraintForm } from "./ConstraintForm";
import { EnumForm } from "./EnumForm";
import { ExtensionForm } from "./ExtensionForm";
import { FunctionForm, ProcedureForm } from "./FunctionForm";
import { IndexForm } from "./IndexForm";
import { RoleForm } from "./RoleForm";
import { SequenceForm } from "./SequenceForm";
import { TriggerForm } from "./TriggerForm";
import type { KindFormProps } from "./types";

/** The visual form of each kind the host shows; the table has a form of its own. */
export const KIND_FORMS: Readonly<Partial<Record<FormKind, ComponentType<KindFormProps>>>> = {
  sequence: SequenceForm,
  enum: EnumForm,
  extension: ExtensionForm,
  index: IndexForm,
  constraint: ConstraintForm,
  function: FunctionForm,
  procedure: ProcedureForm,
  trigger: TriggerForm,
  role: RoleForm,
};
