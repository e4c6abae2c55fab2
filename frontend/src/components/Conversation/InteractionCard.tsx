// The card through which the agent asks the user something: a question with options, or a
// permission for an action.
import { HelpCircle, ShieldQuestion } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { PermissionReply } from '../../stores/conversationTypes';
import { Button } from '../../ui/Button/Button';
import { objectOrEmpty } from '../../core/jsonShape';

export interface QuestionOption {
  label: string;
  description?: string;
}

export interface AskedQuestion {
  question: string;
  header?: string;
  options: QuestionOption[];
  multiple: boolean;
  custom: boolean;
}

export type Interaction =
  | { kind: 'question'; requestId: string; questions: AskedQuestion[] }
  | { kind: 'permission'; requestId: string; action: string; resources: string[] };

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The asked questions in a shape the card can draw, whatever the server sent. */
export function askedQuestions(raw: readonly unknown[]): AskedQuestion[] {
  return raw.map((entry) => {
    const item = objectOrEmpty(entry);
    const options = Array.isArray(item.options) ? item.options : [];
    return {
      question: text(item.question),
      header: text(item.header) || undefined,
      options: options.map((option) => {
        const record = objectOrEmpty(option);
        return {
          label: typeof option === 'string' ? option : text(record.label),
          description: text(record.description) || undefined,
        };
      }),
      multiple: item.multiple === true,
      custom: item.custom === true,
    };
  });
}

export interface InteractionCardProps {
  interaction: Interaction;
  /** The sub-session's title when a sub-agent asks; null for the conversation itself. */
  origin: string | null;
  onAnswer: (requestId: string, answers: string[][]) => void;
  onReject: (requestId: string) => void;
  onPermission: (requestId: string, reply: PermissionReply) => void;
}

export function InteractionCard(props: InteractionCardProps) {
  const { t } = useTranslation('session');
  const { interaction, origin } = props;
  return (
    <section
      className={`interaction-card interaction-card--${interaction.kind}`}
      aria-live="polite"
      data-interaction={interaction.kind}
    >
      {origin !== null && (
        <p className="interaction-card__origin">{t('interaction.askedBy', { origin })}</p>
      )}
      {interaction.kind === 'question' ? (
        <QuestionBody key={interaction.requestId} {...props} interaction={interaction} />
      ) : (
        <>
          <header className="interaction-card__head">
            <ShieldQuestion className="interaction-card__icon" />
            <h3>
              {t('interaction.permission.heading')}{' '}
              <strong>{interaction.action.replace(/[_-]+/g, ' ')}</strong>
            </h3>
          </header>
          {interaction.resources.length > 0 && (
            <pre className="interaction-card__resources">{interaction.resources.join('\n')}</pre>
          )}
          <footer className="interaction-card__actions">
            <Button
              variant="ghost"
              onClick={() => props.onPermission(interaction.requestId, 'reject')}
            >
              {t('interaction.reject')}
            </Button>
            <Button onClick={() => props.onPermission(interaction.requestId, 'always')}>
              {t('interaction.alwaysAllow')}
            </Button>
            <Button
              variant="primary"
              onClick={() => props.onPermission(interaction.requestId, 'once')}
            >
              {t('interaction.allowOnce')}
            </Button>
          </footer>
        </>
      )}
    </section>
  );
}

function QuestionBody({
  interaction,
  onAnswer,
  onReject,
}: InteractionCardProps & { interaction: Extract<Interaction, { kind: 'question' }> }) {
  const { t } = useTranslation('session');
  const { questions, requestId } = interaction;
  const [chosen, setChosen] = useState<string[][]>(() => questions.map(() => []));
  const [typing, setTyping] = useState<boolean[]>(() => questions.map((q) => q.custom));
  const [typed, setTyped] = useState<string[]>(() => questions.map(() => ''));
  const only = questions.length === 1 ? questions[0]! : null;
  const oneClick = only !== null && !only.multiple && !only.custom && !typing[0];
  const answers = questions.map((_, index) => {
    const extra = typed[index]!.trim();
    return typing[index] && extra ? [...chosen[index]!, extra] : chosen[index]!;
  });
  const complete = answers.every((answer) => answer.length > 0);

  const choose = (index: number, label: string) => {
    if (oneClick) {
      onAnswer(requestId, [[label]]);
      return;
    }
    const question = questions[index]!;
    setChosen((all) =>
      all.map((picked, at) =>
        at !== index
          ? picked
          : question.multiple
            ? picked.includes(label)
              ? picked.filter((item) => item !== label)
              : [...picked, label]
            : [label],
      ),
    );
  };
  const openTyping = (index: number) => {
    setTyping((all) => all.map((on, at) => (at === index ? true : on)));
    setChosen((all) => all.map((picked, at) => (at === index ? [] : picked)));
  };

  return (
    <>
      <header className="interaction-card__head">
        <HelpCircle className="interaction-card__icon" />
        <h3>{t('interaction.question.heading')}</h3>
        {oneClick && (
          <Button variant="ghost" size="sm" onClick={() => onReject(requestId)}>
            {t('interaction.skip')}
          </Button>
        )}
      </header>
      {questions.map((question, index) => (
        <fieldset key={index} className="interaction-card__question">
          <legend>{question.question}</legend>
          <div
            className="interaction-card__options"
            role={question.multiple ? 'group' : 'radiogroup'}
          >
            {question.options.map((option) => {
              const on = chosen[index]!.includes(option.label);
              return (
                <button
                  key={option.label}
                  type="button"
                  className="interaction-card__option"
                  role={question.multiple ? 'checkbox' : 'radio'}
                  aria-checked={on}
                  onClick={() => choose(index, option.label)}
                >
                  <span className="interaction-card__option-label">{option.label}</span>
                  {option.description && (
                    <span className="interaction-card__option-description">
                      {option.description}
                    </span>
                  )}
                </button>
              );
            })}
            {!question.custom && !typing[index] && (
              <button
                type="button"
                className="interaction-card__option interaction-card__option--other"
                onClick={() => openTyping(index)}
              >
                {t('interaction.question.other')}
              </button>
            )}
          </div>
          {typing[index] && (
            <input
              className="interaction-card__input"
              placeholder={t('interaction.question.customPlaceholder')}
              value={typed[index]}
              autoFocus={!question.custom}
              onChange={(event) =>
                setTyped((all) =>
                  all.map((value, at) => (at === index ? event.target.value : value)),
                )
              }
            />
          )}
        </fieldset>
      ))}
      {!oneClick && (
        <footer className="interaction-card__actions">
          <Button variant="ghost" onClick={() => onReject(requestId)}>
            {t('interaction.skip')}
          </Button>
          <Button
            variant="primary"
            disabled={!complete}
            onClick={() => onAnswer(requestId, answers)}
          >
            {t('interaction.submit')}
          </Button>
        </footer>
      )}
    </>
  );
}
