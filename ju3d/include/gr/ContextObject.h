#ifndef GR_CONTEXTOBJECT_H
#define GR_CONTEXTOBJECT_H

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr
{

/** Base of every device resource. */
class ContextObject : public lang::Object
{
public:
	/** Resource classes. */
	enum ClassId
	{
		CLASSID_PRIMITIVE		= 0,
		CLASSID_SHADER			= 1,
		CLASSID_TEXTURE			= 2,
		CLASSID_CUBETEXTURE		= 3,
		CLASSID_PALETTE			= 4,
		CLASSID_IMAGE			= 5
	};

	/** Lock flags. */
	enum LockType
	{
		LOCK_READ				= 1,
		LOCK_WRITE				= 2,
		LOCK_READWRITE			= 3,
		/** With write: the index data need not be uploaded at unlock. */
		LOCK_NOINDEXUPLOAD		= 4
	};

	/** Scope guard: locks the resource on construction and unlocks it on destruction. */
	class Lock
	{
	public:
		Lock( ContextObject* object, LockType type ) : m_object(object)
		{
			if (m_object)
				m_object->lock( type );
		}
		Lock( ContextObject* object, int type ) : m_object(object)
		{
			if (m_object)
				m_object->lock( LockType(type) );
		}
		~Lock()
		{
			if (m_object)
				m_object->unlock();
		}

	private:
		lang::Ptr<ContextObject>	m_object;

		Lock( const Lock& );
		Lock& operator=( const Lock& );
	};

	explicit ContextObject( ClassId classId ) : m_classId(classId) {}
	~ContextObject() override {}

	virtual void		lock( LockType ) {}
	virtual void		unlock() {}
	virtual LockType	locked() const		{return LOCK_READWRITE;}

	ClassId				classId() const		{return m_classId;}

private:
	ClassId		m_classId;
};

} // gr

#endif
